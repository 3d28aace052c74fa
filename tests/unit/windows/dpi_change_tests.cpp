// A move to a monitor of another scale (WM_DPICHANGED): the main window's fonts and controls follow the new
// dpi, the window takes the suggested rectangle, and moving back restores every place.
#include "Unit_main.h"
#include "windows/Native.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

RECT PlaceInForm(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

LONG FontHeight(HFONT font) {
    LOGFONTW details{};
    GetObjectW(font, sizeof details, &details);
    return details.lfHeight;
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DpiChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application.emplace();
        Application->CreateForm(Form_main);
        for (const auto& component : Form_main->Components())
            if (auto* control = dynamic_cast<TControl*>(component.get()))
                controls.push_back(&control->native());
    }
    void TearDown() override { application.reset(); }

    HWND Window() const { return Form_main->native().window.get(); }
    void MoveToDpi(int dpi, RECT suggested) const {
        SendMessageW(Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    std::vector<RECT> Places() const {
        std::vector<RECT> places;
        for (const TControl::Native* control : controls)
            places.push_back(PlaceInForm(control->window.get()));
        return places;
    }

    std::optional<ApplicationOwner> application;
    std::vector<TControl::Native*> controls;
};

TEST_F(DpiChangeTest, FontsAndPlacesFollowTheNewScaleAndComeBack) {
    const int start = Form_main->native().dpi, next = start * 3 / 2;
    const auto scaled = [&](int pixels) { return MulDiv(pixels, next, 96); };
    RECT original{};
    GetWindowRect(Window(), &original);
    const std::vector<RECT> before = Places();

    const RECT suggested{40, 30, 40 + scaled(300), 30 + scaled(260)};
    MoveToDpi(next, suggested);

    RECT frame{};
    GetWindowRect(Window(), &frame);
    EXPECT_TRUE(frame == suggested);
    EXPECT_EQ(FontHeight(Form_main->native().font.get()), -scaled(16));
    const std::vector<RECT> after = Places();
    for (size_t i = 0; i < controls.size(); ++i) {
        const ComponentDesign& design = *controls[i]->design;
        SCOPED_TRACE(std::string(design.name));
        EXPECT_EQ(after[i].left, scaled(design.left));
        EXPECT_EQ(after[i].top, scaled(design.top));
        if (design.font) {
            EXPECT_EQ(FontHeight(controls[i]->font.get()), -scaled(design.font->height));
        }
        if (controls[i]->fitsText) {
            // A label measures its text again: a half again as wide and high, give or take a pixel of
            // rounding.
            EXPECT_NEAR(after[i].right - after[i].left, (before[i].right - before[i].left) * next / start, 2);
            EXPECT_NEAR(after[i].bottom - after[i].top, (before[i].bottom - before[i].top) * next / start, 2);
        } else if (!controls[i]->arrows) {
            EXPECT_EQ(after[i].right - after[i].left, scaled(design.width));
        }
    }

    MoveToDpi(start, original);
    const std::vector<RECT> back = Places();
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(std::string(controls[i]->design->name));
        EXPECT_TRUE(back[i] == before[i]);
    }
    EXPECT_EQ(FontHeight(Form_main->native().font.get()), -MulDiv(16, start, 96));
}

} // namespace

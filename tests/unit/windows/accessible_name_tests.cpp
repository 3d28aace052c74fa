// What Windows' accessibility (MSAA, as screen readers read it) finds in the main window: the interval edit
// and the key box named by their labels, which stand just before them in the z-order, and the website line a
// link whose default action opens the website.
#include "Unit_main.h"
#include "recording_system.h"
#include "windows/Native.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};

// The window's client object as a screen reader gets it. __uuidof: MinGW's import of IID_IAccessible reads
// garbage under Wine.
std::unique_ptr<IAccessible, ComRelease> AccessibleOf(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        accessible = nullptr;
    return std::unique_ptr<IAccessible, ComRelease>(accessible);
}

VARIANT Self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// A text the object gives through one of its BSTR getters; empty when it gives none.
template <class Getter> std::u16string TextOf(IAccessible& accessible, Getter getter) {
    BSTR text = nullptr;
    std::u16string result;
    if ((accessible.*getter)(Self(), &text) == S_OK && text)
        result.assign(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    SysFreeString(text);
    return result;
}

LONG RoleOf(IAccessible& accessible) {
    VARIANT role{};
    return accessible.get_accRole(Self(), &role) == S_OK && role.vt == VT_I4 ? role.lVal : -1;
}

class AccessibleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitialize(nullptr);
        Recorded().Clear();
        application.emplace();
        Application->CreateForm(Form_main);
    }
    void TearDown() override {
        application.reset();
        CoUninitialize();
    }
    // By name: oleacc.h brings the common dialogs' control ids, which are macros named as these fields.
    static HWND Of(std::string_view name) {
        return Form_main->Component<TControl>(name)->native().window.get();
    }

    std::optional<ApplicationOwner> application;
};

TEST_F(AccessibleTest, ControlsAreNamedByTheirLabels) {
    struct Case {
        std::string_view control, label;
        std::u16string_view name;
    };
    for (const Case& c : {Case{"edt1", "lbl1", u"每隔 … 秒执行一次"}, Case{"cbb1", "lbl3", u"按键"}}) {
        EXPECT_EQ(GetWindow(Of(c.control), GW_HWNDPREV), Of(c.label)) << c.control << " follows its label";
        const auto accessible = AccessibleOf(Of(c.control));
        ASSERT_TRUE(accessible) << c.control;
        EXPECT_EQ(TextOf(*accessible, &IAccessible::get_accName), c.name) << c.control;
    }
}

TEST_F(AccessibleTest, TheWebsiteLineIsALinkThatOpensTheWebsite) {
    const auto link = AccessibleOf(Of("lbl5"));
    ASSERT_TRUE(link);
    EXPECT_EQ(TextOf(*link, &IAccessible::get_accName), u"到橙枫纸鸢官网下载更多好用软件");
    EXPECT_EQ(RoleOf(*link), ROLE_SYSTEM_LINK);
    EXPECT_EQ(TextOf(*link, &IAccessible::get_accDefaultAction), u"Jump");
    ASSERT_EQ(link->accDoDefaultAction(Self()), S_OK);
    // The action arrives as the click's notification, through the form's messages.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    ASSERT_EQ(Recorded().shell.size(), 1u);
    EXPECT_EQ(Recorded().shell[0].file, std::u16string(WebsiteAddress));
}

} // namespace

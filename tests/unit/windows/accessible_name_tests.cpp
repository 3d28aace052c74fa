// What Windows' accessibility (MSAA, as screen readers read it) calls the main window's controls: the
// interval edit and the key box are named by their labels, which stand just before them in the z-order.
#include "Unit_main.h"
#include "windows/Native.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The name MSAA gives the window's client object; empty when it has none.
std::u16string AccessibleName(HWND window) {
    IAccessible* accessible = nullptr;
    // __uuidof: MinGW's import of IID_IAccessible reads garbage under Wine.
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        return u"(no accessible object)";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::u16string text;
    if (accessible->get_accName(self, &name) == S_OK && name) {
        text.assign(reinterpret_cast<const char16_t*>(name), SysStringLen(name));
        SysFreeString(name);
    }
    accessible->Release();
    return text;
}

class AccessibleNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitialize(nullptr);
        Application->CreateForm(Form_main);
    }
    void TearDown() override {
        Application->DestroyForms();
        CoUninitialize();
    }
    // By name: oleacc.h brings the common dialogs' control ids, which are macros named as these fields.
    static HWND Of(std::string_view name) {
        return Form_main->Component<TControl>(name)->native().window.get();
    }
};

TEST_F(AccessibleNameTest, ControlsFollowTheirLabelsInTheZOrder) {
    struct Case {
        std::string_view control, label;
    };
    for (const Case& c : {Case{"edt1", "lbl1"}, Case{"cbb1", "lbl3"}})
        EXPECT_EQ(GetWindow(Of(c.control), GW_HWNDPREV), Of(c.label)) << c.control;
}

// Wine's oleacc (8.0) names edits by their labels, but a combo box only by its own text, so the key box's
// name is checked through its place in the z-order above.
TEST_F(AccessibleNameTest, TheIntervalEditIsNamedByItsLabel) {
    EXPECT_EQ(AccessibleName(Of("edt1")), u"每隔");
}

} // namespace

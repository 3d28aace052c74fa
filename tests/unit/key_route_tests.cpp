// Key route choice at start-up, the notices that go with it, and the system's keyboard configuration file.
#include "key_route.h"
#include "keyboard_defaults.h"

#include <gtest/gtest.h>

namespace {

constexpr auto X11 = SessionKind::X11;
constexpr auto Wayland = SessionKind::Wayland;

struct ChoiceCase {
    SessionKind session;
    bool uinputUsable;
    bool xDisplay;
    std::optional<KeyRoute> forced;
    KeyRoute route;
    KeyNotice notice;
};

TEST(KeyRoute, ChoiceTable) {
    const ChoiceCase cases[] = {
        // X11: XTest, whatever the key device allows.
        {X11, true, true, {}, KeyRoute::XTest, KeyNotice::None},
        {X11, false, true, {}, KeyRoute::XTest, KeyNotice::None},
        // Wayland: the key device when it opens, else XTest through XWayland with a notice, else nothing.
        {Wayland, true, true, {}, KeyRoute::Uinput, KeyNotice::None},
        {Wayland, true, false, {}, KeyRoute::Uinput, KeyNotice::None},
        {Wayland, false, true, {}, KeyRoute::XTest, KeyNotice::X11ProgramsOnly},
        {Wayland, false, false, {}, KeyRoute::None, KeyNotice::NoKeys},
        // A forced route is taken on any session, or none with a notice; never the other route instead.
        {X11, true, true, KeyRoute::Uinput, KeyRoute::Uinput, KeyNotice::None},
        {Wayland, true, false, KeyRoute::Uinput, KeyRoute::Uinput, KeyNotice::None},
        {X11, false, true, KeyRoute::Uinput, KeyRoute::None, KeyNotice::ForcedUinputUnavailable},
        {Wayland, false, true, KeyRoute::Uinput, KeyRoute::None, KeyNotice::ForcedUinputUnavailable},
        {Wayland, true, true, KeyRoute::XTest, KeyRoute::XTest, KeyNotice::None},
        {X11, false, true, KeyRoute::XTest, KeyRoute::XTest, KeyNotice::None},
        {Wayland, true, false, KeyRoute::XTest, KeyRoute::None, KeyNotice::ForcedXTestUnavailable},
    };
    for (const auto& c : cases) {
        const KeyRouteChoice choice = ChooseKeyRoute({c.session, c.uinputUsable, c.xDisplay, c.forced});
        EXPECT_EQ(choice, (KeyRouteChoice{c.route, c.notice}))
            << "session " << int(c.session) << " uinput " << c.uinputUsable << " X " << c.xDisplay
            << " forced " << (c.forced ? int(*c.forced) : -1);
    }
}

TEST(KeyRoute, SessionKindAndForcedRouteFromTheEnvironment) {
    EXPECT_EQ(SessionKindOf("wayland-0", ""), Wayland);
    EXPECT_EQ(SessionKindOf("", "wayland"), Wayland);
    EXPECT_EQ(SessionKindOf("", "x11"), X11);
    EXPECT_EQ(SessionKindOf("", ""), X11);
    EXPECT_EQ(ForcedKeyRoute("uinput"), KeyRoute::Uinput);
    EXPECT_EQ(ForcedKeyRoute("xtest"), KeyRoute::XTest);
    for (std::string_view other : {"", "auto", "UINPUT", "uinput "})
        EXPECT_EQ(ForcedKeyRoute(other), std::nullopt) << other;
}

TEST(KeyRoute, EveryNoticeHasAChineseTextAndThoseAboutTheDeviceGiveTheStepThatFitsTheInstall) {
    for (const KeyDeviceRule rule : {KeyDeviceRule::Installed, KeyDeviceRule::NotInstalled})
        EXPECT_TRUE(KeyNoticeText(KeyNotice::None, rule).empty());
    const std::pair<KeyNotice, bool> notices[] = {{KeyNotice::X11ProgramsOnly, true},
                                                  {KeyNotice::NoKeys, true},
                                                  {KeyNotice::ForcedUinputUnavailable, true},
                                                  {KeyNotice::ForcedXTestUnavailable, false}};
    for (const auto& [notice, aboutDevice] : notices) {
        const std::u16string built = KeyNoticeText(notice, KeyDeviceRule::NotInstalled);
        const std::u16string packaged = KeyNoticeText(notice, KeyDeviceRule::Installed);
        for (const std::u16string& text : {built, packaged}) {
            EXPECT_NE(text.find(u"按键"), std::u16string::npos) << int(notice);
            EXPECT_EQ(text.find(u"70-timedkey-uinput.rules") != std::u16string::npos, aboutDevice)
                << int(notice);
            EXPECT_EQ(text.find(u"注销并重新登录") != std::u16string::npos, aboutDevice) << int(notice);
        }
        // Only a program whose rule is not installed yet is told the command that installs it.
        EXPECT_EQ(built.find(u"cmake --install build/linux --component keydevice") != std::u16string::npos,
                  aboutDevice)
            << int(notice);
        EXPECT_EQ(packaged.find(u"cmake --install"), std::u16string::npos) << int(notice);
    }
    EXPECT_NE(KeyNoticeText(KeyNotice::X11ProgramsOnly, KeyDeviceRule::NotInstalled).find(u"X11"),
              std::u16string::npos);
}

TEST(KeyboardDefaults, LayoutAndVariant) {
    const std::pair<std::string_view, KeyboardLayoutNames> cases[] = {
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n",
         {"fr", ""}},
        {"# KEYBOARD CONFIGURATION FILE\nXKBLAYOUT=de\nXKBVARIANT=nodeadkeys", {"de", "nodeadkeys"}},
        {"  XKBLAYOUT='us,ru'\r\n", {"us,ru", ""}},
        {"XKBMODEL=pc105\n", {"", ""}},
        {"", {"", ""}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(ParseKeyboardDefaults(text), names) << text;
}

} // namespace

// Key route choice at start-up, the notices that go with it, and the system's keyboard configuration file.
#include "key_route.h"
#include "keyboard_defaults.h"

#include <gtest/gtest.h>

namespace {

constexpr auto X11 = SessionKind::X11;
constexpr auto Wayland = SessionKind::Wayland;

constexpr auto XTest = KeyRoute::XTest;
constexpr auto Virtual = KeyRoute::VirtualKeyboard;
constexpr auto Uinput = KeyRoute::Uinput;

struct ChoiceCase {
    SessionKind session;
    bool virtualKeyboardOffered;
    bool uinputUsable;
    bool xDisplay;
    std::optional<KeyRoute> forced;
    KeyRoute route;
    KeyNotice notice;
};

TEST(KeyRoute, ChoiceTable) {
    const ChoiceCase cases[] = {
        // X11: XTest, whatever else the desktop offers.
        {X11, true, true, true, {}, XTest, KeyNotice::None},
        {X11, false, false, true, {}, XTest, KeyNotice::None},
        // Wayland: the compositor's virtual keyboard where it offers one, then the key device when it opens,
        // then XTest through XWayland with a notice, else nothing.
        {Wayland, true, true, true, {}, Virtual, KeyNotice::None},
        {Wayland, true, false, false, {}, Virtual, KeyNotice::None},
        {Wayland, false, true, true, {}, Uinput, KeyNotice::None},
        {Wayland, false, true, false, {}, Uinput, KeyNotice::None},
        {Wayland, false, false, true, {}, XTest, KeyNotice::X11ProgramsOnly},
        {Wayland, false, false, false, {}, KeyRoute::None, KeyNotice::NoKeys},
        // A forced route is taken on any session, or none with a notice; never another route instead.
        {Wayland, true, true, true, Uinput, Uinput, KeyNotice::None},
        {X11, false, true, true, Uinput, Uinput, KeyNotice::None},
        {X11, false, false, true, Uinput, KeyRoute::None, KeyNotice::ForcedUinputUnavailable},
        {Wayland, true, false, true, Uinput, KeyRoute::None, KeyNotice::ForcedUinputUnavailable},
        {Wayland, true, true, true, XTest, XTest, KeyNotice::None},
        {X11, false, false, true, XTest, XTest, KeyNotice::None},
        {Wayland, true, true, false, XTest, KeyRoute::None, KeyNotice::ForcedXTestUnavailable},
        {X11, true, false, true, Virtual, Virtual, KeyNotice::None},
        {Wayland, false, true, true, Virtual, KeyRoute::None, KeyNotice::ForcedVirtualKeyboardUnavailable},
    };
    for (const auto& c : cases) {
        const KeyRouteChoice choice =
            ChooseKeyRoute({c.session, c.virtualKeyboardOffered, c.uinputUsable, c.xDisplay, c.forced});
        EXPECT_EQ(choice, (KeyRouteChoice{c.route, c.notice}))
            << "session " << int(c.session) << " virtual keyboard " << c.virtualKeyboardOffered << " uinput "
            << c.uinputUsable << " X " << c.xDisplay << " forced " << (c.forced ? int(*c.forced) : -1);
    }
}

// A route whose sender cannot be made after all gives way to the next one in the order, down to none; a
// forced one to none with its notice.
TEST(KeyRoute, ARouteThatFailsGivesWayToTheNext) {
    KeyRouteFacts facts{Wayland, true, true, true, {}};
    const KeyRouteChoice expected[] = {{Virtual, KeyNotice::None},
                                       {Uinput, KeyNotice::None},
                                       {XTest, KeyNotice::X11ProgramsOnly},
                                       {KeyRoute::None, KeyNotice::NoKeys},
                                       {KeyRoute::None, KeyNotice::NoKeys}};
    for (const KeyRouteChoice& next : expected) {
        const KeyRouteChoice choice = ChooseKeyRoute(facts);
        EXPECT_EQ(choice, next) << int(next.route);
        facts = WithoutRoute(facts, choice.route);
    }
    const KeyRouteFacts forced{Wayland, true, true, true, Virtual};
    EXPECT_EQ(ChooseKeyRoute(WithoutRoute(forced, Virtual)),
              (KeyRouteChoice{KeyRoute::None, KeyNotice::ForcedVirtualKeyboardUnavailable}));
}

TEST(KeyRoute, SessionKindAndForcedRouteFromTheEnvironment) {
    EXPECT_EQ(SessionKindOf("wayland-0", ""), Wayland);
    EXPECT_EQ(SessionKindOf("", "wayland"), Wayland);
    EXPECT_EQ(SessionKindOf("", "x11"), X11);
    EXPECT_EQ(SessionKindOf("", ""), X11);
    EXPECT_EQ(ForcedKeyRoute("virtual-keyboard"), Virtual);
    EXPECT_EQ(ForcedKeyRoute("uinput"), Uinput);
    EXPECT_EQ(ForcedKeyRoute("xtest"), XTest);
    for (std::string_view other : {"", "auto", "UINPUT", "uinput ", "virtual_keyboard", "none"})
        EXPECT_EQ(ForcedKeyRoute(other), std::nullopt) << other;
}

TEST(KeyRoute, EveryNoticeHasAChineseTextAndThoseAboutTheDeviceGiveTheStepThatFitsTheInstall) {
    for (const KeyDeviceRule rule : {KeyDeviceRule::Installed, KeyDeviceRule::NotInstalled})
        EXPECT_TRUE(KeyNoticeText(KeyNotice::None, rule).empty());
    const std::pair<KeyNotice, bool> notices[] = {{KeyNotice::X11ProgramsOnly, true},
                                                  {KeyNotice::NoKeys, true},
                                                  {KeyNotice::ForcedVirtualKeyboardUnavailable, false},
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

// Key route choice at start-up and the notices that go with it.
#include "route_choice.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

constexpr auto X11 = SessionKind::X11;
constexpr auto Wayland = SessionKind::Wayland;

constexpr auto XTest = KeyRoute::XTest;
constexpr auto Virtual = KeyRoute::VirtualKeyboard;
constexpr auto Uinput = KeyRoute::Uinput;
constexpr auto Portal = KeyRoute::Portal;

constexpr auto No = PortalWithdrawn::No;

// The portal as start-up finds it: this build's, the desktop's RemoteDesktop version, a refusal or end since.
struct PortalFacts {
    bool built;
    unsigned version;
    PortalWithdrawn withdrawn;
};
constexpr PortalFacts kNoPortal{true, 0, No};
constexpr PortalFacts kPortal{true, 2, No};
constexpr PortalFacts kOldPortal{true, 1, No};
constexpr PortalFacts kPortalNotBuilt{false, 2, No};
constexpr PortalFacts kPortalRefused{true, 2, PortalWithdrawn::Refused};
constexpr PortalFacts kPortalEnded{true, 2, PortalWithdrawn::Ended};

struct ChoiceCase {
    SessionKind session;
    bool virtualKeyboardOffered;
    bool uinputUsable;
    PortalFacts portal;
    bool xDisplay;
    std::optional<KeyRoute> forced;
    KeyRoute route;
    KeyNotice notice;
};

KeyRouteFacts Facts(const ChoiceCase& c) {
    return {c.session,        c.virtualKeyboardOffered, c.uinputUsable, c.portal.built,
            c.portal.version, c.portal.withdrawn,       c.xDisplay,     c.forced};
}

TEST(KeyRoute, ChoiceTable) {
    const ChoiceCase cases[] = {
        // X11: XTest, whatever else the desktop offers.
        {X11, true, true, kPortal, true, {}, XTest, KeyNotice::None},
        {X11, false, false, kPortal, true, {}, XTest, KeyNotice::None},
        // Wayland: the compositor's virtual keyboard where it offers one, then the key device when it opens,
        // then the desktop's portal where it hands over keyboards by libei (version 2) and this build has
        // it, then XTest through XWayland with a notice, else nothing.
        {Wayland, true, true, kPortal, true, {}, Virtual, KeyNotice::None},
        {Wayland, true, false, kNoPortal, false, {}, Virtual, KeyNotice::None},
        {Wayland, false, true, kPortal, true, {}, Uinput, KeyNotice::None},
        {Wayland, false, true, kNoPortal, false, {}, Uinput, KeyNotice::None},
        {Wayland, false, false, kPortal, true, {}, Portal, KeyNotice::None},
        {Wayland, false, false, kPortal, false, {}, Portal, KeyNotice::None},
        {Wayland, false, false, kOldPortal, true, {}, XTest, KeyNotice::X11ProgramsOnly},
        {Wayland, false, false, kPortalNotBuilt, true, {}, XTest, KeyNotice::X11ProgramsOnly},
        {Wayland, false, false, kNoPortal, true, {}, XTest, KeyNotice::X11ProgramsOnly},
        {Wayland, false, false, kNoPortal, false, {}, KeyRoute::None, KeyNotice::NoKeys},
        {Wayland, false, false, kPortalNotBuilt, false, {}, KeyRoute::None, KeyNotice::NoKeys},
        // The portal said no: what remains, and a notice that says why.
        {Wayland, false, false, kPortalRefused, true, {}, XTest, KeyNotice::PortalRefusedX11ProgramsOnly},
        {Wayland, false, false, kPortalRefused, false, {}, KeyRoute::None, KeyNotice::PortalRefusedNoKeys},
        // The desktop ended the session: the same routes, with a notice that it will be asked again.
        {Wayland, false, false, kPortalEnded, true, {}, XTest, KeyNotice::PortalEndedX11ProgramsOnly},
        {Wayland, false, false, kPortalEnded, false, {}, KeyRoute::None, KeyNotice::PortalEndedNoKeys},
        // A forced route is taken on any session, or none with a notice; never another route instead.
        {Wayland, true, true, kPortal, true, Uinput, Uinput, KeyNotice::None},
        {X11, false, true, kNoPortal, true, Uinput, Uinput, KeyNotice::None},
        {X11, false, false, kNoPortal, true, Uinput, KeyRoute::None, KeyNotice::ForcedUinputUnavailable},
        {Wayland, true, false, kPortal, true, Uinput, KeyRoute::None, KeyNotice::ForcedUinputUnavailable},
        {Wayland, true, true, kPortal, true, XTest, XTest, KeyNotice::None},
        {X11, false, false, kNoPortal, true, XTest, XTest, KeyNotice::None},
        {Wayland, true, true, kPortal, false, XTest, KeyRoute::None, KeyNotice::ForcedXTestUnavailable},
        {X11, true, false, kNoPortal, true, Virtual, Virtual, KeyNotice::None},
        {Wayland, false, true, kPortal, true, Virtual, KeyRoute::None,
         KeyNotice::ForcedVirtualKeyboardUnavailable},
        {Wayland, true, true, kPortal, true, Portal, Portal, KeyNotice::None},
        {Wayland, true, true, kOldPortal, true, Portal, KeyRoute::None, KeyNotice::ForcedPortalUnavailable},
        {Wayland, true, true, kPortalNotBuilt, true, Portal, KeyRoute::None,
         KeyNotice::ForcedPortalUnavailable},
        {Wayland, true, true, kPortalRefused, true, Portal, KeyRoute::None, KeyNotice::ForcedPortalRefused},
        {Wayland, true, true, kPortalEnded, true, Portal, KeyRoute::None, KeyNotice::ForcedPortalEnded},
    };
    for (const auto& c : cases) {
        const KeyRouteChoice choice = ChooseKeyRoute(Facts(c));
        EXPECT_EQ(choice, (KeyRouteChoice{c.route, c.notice}))
            << "session " << int(c.session) << " virtual keyboard " << c.virtualKeyboardOffered << " uinput "
            << c.uinputUsable << " portal " << c.portal.built << "/" << c.portal.version << "/"
            << int(c.portal.withdrawn) << " X " << c.xDisplay << " forced "
            << (c.forced ? int(*c.forced) : -1);
    }
}

// A route whose sender cannot be made after all, or whose desktop withdrew it, gives way to the next one in
// the order, down to none; a forced one to none with its notice.
TEST(KeyRoute, ARouteThatFailsGivesWayToTheNext) {
    KeyRouteFacts facts{Wayland, true, true, true, 2, No, true, {}};
    const KeyRouteChoice expected[] = {{Virtual, KeyNotice::None},
                                       {Uinput, KeyNotice::None},
                                       {Portal, KeyNotice::None},
                                       {XTest, KeyNotice::PortalRefusedX11ProgramsOnly},
                                       {KeyRoute::None, KeyNotice::PortalRefusedNoKeys},
                                       {KeyRoute::None, KeyNotice::PortalRefusedNoKeys}};
    for (const KeyRouteChoice& next : expected) {
        const KeyRouteChoice choice = ChooseKeyRoute(facts);
        EXPECT_EQ(choice, next) << int(next.route);
        facts = WithoutRoute(facts, choice.route);
    }
    const KeyRouteFacts forced{Wayland, true, true, true, 2, No, true, Virtual};
    EXPECT_EQ(ChooseKeyRoute(WithoutRoute(forced, Virtual)),
              (KeyRouteChoice{KeyRoute::None, KeyNotice::ForcedVirtualKeyboardUnavailable}));
}

// Where the compositor asks before XTest keys (KWin 6.7 and later), a portal the desktop withdrew leaves no
// XTest behind it: the user would be asked again, at every key. Without the portal, XTest is still the way.
TEST(KeyRoute, NoXTestAfterTheDesktopWithdrewThePortalWhereXTestAsks) {
    const std::tuple<PortalWithdrawn, unsigned, bool, KeyRouteChoice> cases[] = {
        {PortalWithdrawn::Refused, 2, true, {KeyRoute::None, KeyNotice::PortalRefusedNoKeys}},
        {PortalWithdrawn::Ended, 2, true, {KeyRoute::None, KeyNotice::PortalEndedNoKeys}},
        {PortalWithdrawn::Refused, 2, false, {XTest, KeyNotice::PortalRefusedX11ProgramsOnly}},
        {No, 1, true, {XTest, KeyNotice::X11ProgramsOnly}},
        {No, 2, true, {Portal, KeyNotice::None}},
    };
    for (const auto& [withdrawn, version, asks, expected] : cases) {
        KeyRouteFacts facts{Wayland, false, false, true, version, withdrawn, true, {}};
        facts.xtestAsksUser = asks;
        EXPECT_EQ(ChooseKeyRoute(facts), expected) << int(withdrawn) << " " << version << " " << asks;
    }
}

// The portal is asked (over the session bus, which may start it) only where its answer can matter.
TEST(KeyRoute, ThePortalIsAskedOnlyWhereItCouldBeChosen) {
    const std::pair<KeyRouteFacts, bool> cases[] = {
        {{Wayland, false, false, true, 0, No, true, {}}, true},
        {{Wayland, true, false, true, 0, No, true, {}}, false},
        {{Wayland, false, true, true, 0, No, true, {}}, false},
        {{X11, false, false, true, 0, No, true, {}}, false},
        {{Wayland, false, false, false, 0, No, true, {}}, false},
        {{X11, true, true, true, 0, No, true, Portal}, true},
        {{Wayland, false, false, true, 0, No, true, XTest}, false},
    };
    for (const auto& [facts, asked] : cases)
        EXPECT_EQ(PortalWorthAsking(facts), asked)
            << int(facts.session) << facts.virtualKeyboardOffered << facts.uinputUsable << facts.portalBuilt;
}

TEST(KeyRoute, SessionKindAndForcedRouteFromTheEnvironment) {
    EXPECT_EQ(SessionKindOf("wayland-0", ""), Wayland);
    EXPECT_EQ(SessionKindOf("", "wayland"), Wayland);
    EXPECT_EQ(SessionKindOf("", "x11"), X11);
    EXPECT_EQ(SessionKindOf("", ""), X11);
    EXPECT_EQ(ForcedKeyRoute("virtual-keyboard"), Virtual);
    EXPECT_EQ(ForcedKeyRoute("uinput"), Uinput);
    EXPECT_EQ(ForcedKeyRoute("xtest"), XTest);
    EXPECT_EQ(ForcedKeyRoute("portal"), Portal);
    for (std::string_view other : {"", "auto", "UINPUT", "uinput ", "virtual_keyboard", "none"})
        EXPECT_EQ(ForcedKeyRoute(other), std::nullopt) << other;
}

TEST(KeyRoute, EveryNoticeHasAChineseTextAndThoseAboutTheDeviceGiveTheStepThatFitsTheInstall) {
    for (const KeyDeviceRule rule : {KeyDeviceRule::Installed, KeyDeviceRule::NotInstalled})
        EXPECT_TRUE(KeyNoticeText(KeyNotice::None, rule, PortalInBuild::Yes).empty());
    const std::pair<KeyNotice, bool> notices[] = {{KeyNotice::X11ProgramsOnly, true},
                                                  {KeyNotice::NoKeys, true},
                                                  {KeyNotice::ForcedVirtualKeyboardUnavailable, false},
                                                  {KeyNotice::ForcedUinputUnavailable, true},
                                                  {KeyNotice::ForcedXTestUnavailable, false},
                                                  {KeyNotice::ForcedPortalUnavailable, false},
                                                  {KeyNotice::PortalRefusedX11ProgramsOnly, true},
                                                  {KeyNotice::PortalRefusedNoKeys, true},
                                                  {KeyNotice::ForcedPortalRefused, false},
                                                  {KeyNotice::PortalEndedX11ProgramsOnly, false},
                                                  {KeyNotice::PortalEndedNoKeys, false},
                                                  {KeyNotice::ForcedPortalEnded, false}};
    for (const auto& [notice, aboutDevice] : notices) {
        const std::u16string built = KeyNoticeText(notice, KeyDeviceRule::NotInstalled, PortalInBuild::No);
        const std::u16string packaged = KeyNoticeText(notice, KeyDeviceRule::Installed, PortalInBuild::Yes);
        for (const std::u16string& text : {built, packaged}) {
            EXPECT_NE(text.find(u"按键"), std::u16string::npos) << int(notice);
            EXPECT_EQ(text.find(u"70-timedkey-uinput.rules") != std::u16string::npos, aboutDevice)
                << int(notice);
            EXPECT_EQ(text.find(u"注销并重新登录") != std::u16string::npos, aboutDevice) << int(notice);
        }
        // Only a program whose rule is not installed yet is told what installs it: the key device's package,
        // or from a build, the command.
        for (std::u16string_view step :
             {u"timedkey-keydevice", u"cmake --install build/linux --component keydevice"})
            EXPECT_EQ(built.find(step) != std::u16string::npos, aboutDevice) << int(notice);
        EXPECT_EQ(packaged.find(u"cmake --install"), std::u16string::npos) << int(notice);
    }
    EXPECT_NE(KeyNoticeText(KeyNotice::X11ProgramsOnly, KeyDeviceRule::NotInstalled, PortalInBuild::Yes)
                  .find(u"X11"),
              std::u16string::npos);
    // Where the desktop's ways are missing, only a build without the portal route points to the build that
    // has it: with the route built, it is the desktop that lacks the portal.
    for (const KeyNotice notice : {KeyNotice::X11ProgramsOnly, KeyNotice::NoKeys}) {
        for (const PortalInBuild portal : {PortalInBuild::Yes, PortalInBuild::No}) {
            const std::u16string text = KeyNoticeText(notice, KeyDeviceRule::NotInstalled, portal);
            EXPECT_NE(text.find(u"远程桌面门户（RemoteDesktop"), std::u16string::npos) << int(notice);
            EXPECT_EQ(text.find(u"需要 Debian 13 版本的本程序") != std::u16string::npos,
                      portal == PortalInBuild::No)
                << int(notice);
        }
    }
    // After a refusal the user learns that it was the portal, and that it asks again at the next start; after
    // the desktop ended the session, that it asks again at the next click on the start button.
    constexpr std::u16string_view refused = u"没有允许本程序发送按键；下次启动本程序时桌面会再次询问";
    constexpr std::u16string_view ended = u"结束了远程桌面门户（RemoteDesktop）的会话";
    const std::pair<KeyNotice, std::u16string_view> portalGone[] = {
        {KeyNotice::PortalRefusedX11ProgramsOnly, refused},
        {KeyNotice::PortalRefusedNoKeys, refused},
        {KeyNotice::ForcedPortalRefused, refused},
        {KeyNotice::PortalEndedX11ProgramsOnly, ended},
        {KeyNotice::PortalEndedNoKeys, ended},
        {KeyNotice::ForcedPortalEnded, ended}};
    for (const auto& [notice, why] : portalGone) {
        const std::u16string text = KeyNoticeText(notice, KeyDeviceRule::NotInstalled, PortalInBuild::Yes);
        EXPECT_NE(text.find(why), std::u16string::npos) << int(notice);
        EXPECT_EQ(text.find(u"下次点击“开始执行”时会再次询问桌面") != std::u16string::npos, why == ended)
            << int(notice);
    }
}

} // namespace

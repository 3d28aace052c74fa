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
constexpr auto NotInstalled = KeyDeviceRule::NotInstalled;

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
    return {c.session,
            c.virtualKeyboardOffered,
            c.uinputUsable,
            c.portal.built,
            c.portal.version,
            c.portal.withdrawn,
            c.xDisplay,
            NotInstalled,
            false,
            c.forced};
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
    KeyRouteFacts facts{Wayland, true, true, true, 2, No, true, NotInstalled, false, {}};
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
    const KeyRouteFacts forced{Wayland, true, true, true, 2, No, true, NotInstalled, false, Virtual};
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
        {{Wayland, false, false, true, 0, No, true, NotInstalled, false, {}}, true},
        {{Wayland, true, false, true, 0, No, true, NotInstalled, false, {}}, false},
        {{Wayland, false, true, true, 0, No, true, NotInstalled, false, {}}, false},
        {{X11, false, false, true, 0, No, true, NotInstalled, false, {}}, false},
        {{Wayland, false, false, false, 0, No, true, NotInstalled, false, {}}, false},
        {{X11, true, true, true, 0, No, true, NotInstalled, false, Portal}, true},
        {{Wayland, false, false, true, 0, No, true, NotInstalled, false, XTest}, false},
    };
    for (const auto& [facts, asked] : cases)
        EXPECT_EQ(PortalWorthAsking(facts), asked)
            << int(facts.session) << facts.virtualKeyboardOffered << facts.uinputUsable << facts.portalBuilt;
}

TEST(KeyRoute, SessionKindDesktopAndForcedRouteFromTheEnvironment) {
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
    const std::pair<std::string_view, bool> desktops[] = {
        {"GNOME", true},   {"ubuntu:GNOME", true}, {"GNOME-Classic:GNOME", true}, {"GNOME:", true},
        {"", false},       {"KDE", false},         {"GNOME-Flashback", false},    {"gnome", false},
        {"XGNOME", false}, {"sway:GNOMEX", false},
    };
    for (const auto& [currentDesktop, gnome] : desktops)
        EXPECT_EQ(GnomeDesktop(currentDesktop), gnome) << currentDesktop;
}

} // namespace

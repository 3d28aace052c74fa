// The routes' owner with stand-in routes: a route that fails to set up gives way to the next, the portal
// gives way while the program runs, and each route is made at most once.
#include "key_routes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using enum KeyNotice;

// Routes are written by their initials: Virtual keyboard, Uinput, Portal, XTest; '-' for none.
char Initial(KeyRoute route) {
    switch (route) {
    case KeyRoute::VirtualKeyboard:
        return 'V';
    case KeyRoute::Uinput:
        return 'U';
    case KeyRoute::Portal:
        return 'P';
    case KeyRoute::XTest:
        return 'X';
    case KeyRoute::None:
        break;
    }
    return '-';
}

// What the stand-in routes were asked: which were made, where each press went, and the portal's call for
// when the desktop withdraws it.
struct StandIns {
    std::string failing; // the routes whose making raises an error
    KeyDeviceRule rule = KeyDeviceRule::NotInstalled;
    std::string made{};  // in the order asked
    std::string alive{}; // the senders not yet let go
    std::string pressedOn{};
    std::function<void()> portalGaveWay{};
};

class StandInSender : public KeySender {
  public:
    StandInSender(StandIns& standIns, char route) : standIns_(standIns), route_(route) {
        standIns_.alive += route;
    }
    ~StandInSender() override { std::erase(standIns_.alive, route_); }
    void TakeKeymapInForce() override {}
    void Send(uint8_t, bool) override { standIns_.pressedOn += route_; }

  private:
    StandIns& standIns_;
    char route_;
};

std::unique_ptr<KeySender> Make(StandIns& standIns, KeyRoute route) {
    const char initial = Initial(route);
    standIns.made += initial;
    if (standIns.failing.find(initial) != std::string::npos) throw std::runtime_error("cannot be set up");
    return std::make_unique<StandInSender>(standIns, initial);
}

KeyRouteMakers MakersOf(StandIns& standIns) {
    return {[&] { return Make(standIns, KeyRoute::VirtualKeyboard); },
            [&] { return Make(standIns, KeyRoute::Uinput); },
            [&](std::function<void()> gaveWay) {
                standIns.portalGaveWay = std::move(gaveWay);
                return Make(standIns, KeyRoute::Portal);
            },
            [&] { return Make(standIns, KeyRoute::XTest); }, [&] { return standIns.rule; }};
}

// The route a press goes through now; none where it fails.
char PressedOn(KeyRoutes& routes, StandIns& standIns) {
    const size_t before = standIns.pressedOn.size();
    try {
        routes.Sender().Send(0x5A, true);
    } catch (const std::exception&) {
        return '-';
    }
    return standIns.pressedOn.size() == before + 1 ? standIns.pressedOn.back() : '-';
}

constexpr auto Wayland = SessionKind::Wayland;

// A Wayland desktop that offers every route: the virtual keyboard, the key device, the portal and XWayland.
constexpr KeyRouteFacts kEveryRoute{Wayland, true, true, true, 2, false, true, {}};

KeyRouteFacts Forced(KeyRoute route) {
    KeyRouteFacts facts = kEveryRoute;
    facts.forced = route;
    return facts;
}

TEST(KeyRoutes, ARouteThatFailsToSetUpGivesWayToTheNextDownToNone) {
    struct Case {
        KeyRouteFacts facts;
        std::string failing;
        std::string made;
        char route; // where presses go
        KeyNotice notice;
        KeyDeviceRule rule = KeyDeviceRule::NotInstalled;
    };
    const Case cases[] = {
        // Each route in the order failing in turn.
        {kEveryRoute, "", "V", 'V', None},
        {kEveryRoute, "V", "VU", 'U', None},
        {kEveryRoute, "VU", "VUP", 'P', None},
        {kEveryRoute, "VUP", "VUPX", 'X', PortalRefusedX11ProgramsOnly},
        {kEveryRoute, "VUPX", "VUPX", '-', PortalRefusedNoKeys},
        {kEveryRoute, "VUPX", "VUPX", '-', PortalRefusedNoKeys, KeyDeviceRule::Installed},
        // Without the portal, the notice says what is missing rather than what was refused.
        {{Wayland, true, true, false, 0, false, true, {}}, "VU", "VUX", 'X', X11ProgramsOnly},
        {{Wayland, true, true, false, 0, false, false, {}}, "VU", "VU", '-', NoKeys},
        // On X11 XTest is the only route: tried once.
        {{SessionKind::X11, true, true, true, 2, false, true, {}}, "X", "X", '-', None},
        // A forced route that fails leaves none, with its notice, and no other route is made.
        {Forced(KeyRoute::VirtualKeyboard), "V", "V", '-', ForcedVirtualKeyboardUnavailable},
        {Forced(KeyRoute::Uinput), "U", "U", '-', ForcedUinputUnavailable},
        {Forced(KeyRoute::Portal), "P", "P", '-', ForcedPortalRefused},
        {Forced(KeyRoute::XTest), "X", "X", '-', ForcedXTestUnavailable},
        {Forced(KeyRoute::Uinput), "V", "U", 'U', None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "failing " << c.failing << ", forced "
                                          << (c.facts.forced ? Initial(*c.facts.forced) : '-'));
        StandIns standIns{c.failing, c.rule};
        KeyRoutes routes(c.facts, MakersOf(standIns));
        EXPECT_EQ(standIns.made, c.made);
        EXPECT_EQ(routes.Notice(), KeyNoticeText(c.notice, c.rule)) << int(c.notice);
        EXPECT_EQ(PressedOn(routes, standIns), c.route);
        // Only the sender in use is kept.
        EXPECT_EQ(standIns.alive, c.route == '-' ? "" : std::string(1, c.route));
    }
}

TEST(KeyRoutes, ThePortalGivingWayWhileRunningTellsOnceAndTheNextRouteTakesTheNextPress) {
    struct Case {
        KeyRouteFacts facts;
        std::string failing;
        std::string made; // by the end
        char next;
        KeyNotice notice;
    };
    const Case cases[] = {
        // The routes that failed at start-up are not asked again.
        {kEveryRoute, "VU", "VUPX", 'X', PortalRefusedX11ProgramsOnly},
        {{Wayland, false, false, true, 2, false, false, {}}, "", "P", '-', PortalRefusedNoKeys},
        {{Wayland, false, false, true, 2, false, true, {}}, "X", "PX", '-', PortalRefusedNoKeys},
        {Forced(KeyRoute::Portal), "", "P", '-', ForcedPortalRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "failing " << c.failing << ", notice " << int(c.notice));
        StandIns standIns{c.failing};
        KeyRoutes routes(c.facts, MakersOf(standIns));
        std::vector<std::u16string> told;
        routes.OnLaterNotice([&](const std::u16string& text) { told.push_back(text); });
        EXPECT_EQ(routes.Notice(), u"");
        ASSERT_EQ(PressedOn(routes, standIns), 'P');

        // The portal's own call, as its sender makes it: a copy, since the sender goes inside it.
        const std::function<void()> gaveWay = standIns.portalGaveWay;
        gaveWay();
        EXPECT_EQ(told, std::vector{KeyNoticeText(c.notice, KeyDeviceRule::NotInstalled)});
        EXPECT_EQ(standIns.alive.find('P'), std::string::npos);
        EXPECT_EQ(PressedOn(routes, standIns), c.next);
        EXPECT_EQ(standIns.made, c.made);
    }
}

} // namespace

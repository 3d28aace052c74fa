// The routes' owner with stand-in routes: a route that fails to set up gives way to the next, the portal
// gives way while the program runs, each route is made at most once, and only a portal session the desktop
// ended is made again, at a run's start.
#include "route_owner.h"

#include "trace.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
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
    std::string made{};  // in the order asked
    std::string alive{}; // the senders not yet let go
    std::string pressedOn{};
    SenderGaveWayCall portalGaveWay{};
    std::vector<std::function<void()>> loop{}; // the tasks posted for the event loop's next step
    void LoopStep() {
        for (const auto& task : std::exchange(loop, {}))
            task();
    }
};

class StandInSender : public KeySender {
  public:
    StandInSender(StandIns& standIns, char route) : standIns_(standIns), route_(route) {
        standIns_.alive += route;
    }
    ~StandInSender() override { std::erase(standIns_.alive, route_); }
    void TakeKeymapInForce() override {}
    uint16_t Send(uint8_t virtualKey, bool) override {
        standIns_.pressedOn += route_;
        return virtualKey + 8;
    }

  private:
    StandIns& standIns_;
    char route_;
};

std::unique_ptr<KeySender> Make(StandIns& standIns, KeyRoute route) {
    const char initial = Initial(route);
    standIns.made += initial;
    if (standIns.failing.find(initial) != std::string::npos) throw KeyRouteError("cannot be set up");
    return std::make_unique<StandInSender>(standIns, initial);
}

KeyRouteMakers MakersOf(StandIns& standIns) {
    return {[&] { return Make(standIns, KeyRoute::VirtualKeyboard); },
            [&] { return Make(standIns, KeyRoute::Uinput); },
            [&](SenderGaveWayCall gaveWay) {
                standIns.portalGaveWay = std::move(gaveWay);
                return Make(standIns, KeyRoute::Portal);
            },
            [&] { return Make(standIns, KeyRoute::XTest); },
            [&](std::function<void()> task) { standIns.loop.push_back(std::move(task)); }};
}

// The route a press goes through now; none where it fails.
char PressedOn(KeyRoutes& routes, StandIns& standIns) {
    const size_t before = standIns.pressedOn.size();
    try {
        routes.Send(0x5A, true);
    } catch (const std::exception&) {
        return '-';
    }
    return standIns.pressedOn.size() == before + 1 ? standIns.pressedOn.back() : '-';
}

KeyRoute RouteOf(char initial) {
    for (KeyRoute route : {KeyRoute::VirtualKeyboard, KeyRoute::Uinput, KeyRoute::Portal, KeyRoute::XTest})
        if (Initial(route) == initial) return route;
    return KeyRoute::None;
}

// What the stand-in portal says as it gives way.
constexpr char kWithdrawn[] = "withdrawn by the stand-in desktop";

// The reasons a notice gives, in the order the routes were made: each stand-in that failed to set up, and
// each withdrawal of the portal (the portal's entries up to `withdrawals`).
std::u16string Because(const std::string& made, const std::string& failing, int withdrawals = 0) {
    std::string reasons;
    for (const char initial : made) {
        std::string reason;
        if (initial == 'P' && withdrawals-- > 0)
            reason = kWithdrawn;
        else if (failing.find(initial) != std::string::npos)
            reason = "cannot be set up";
        else
            continue;
        if (!reasons.empty()) reasons += "; ";
        reasons += std::string(KeyRouteName(RouteOf(initial))) + ": " + reason;
    }
    return reasons.empty() ? u"" : u"\n\n原因：" + FromUtf8(reasons);
}

constexpr auto Wayland = SessionKind::Wayland;
constexpr auto No = PortalWithdrawn::No;
constexpr auto NotInstalled = KeyDeviceRule::NotInstalled;

// A Wayland desktop that offers every route: the virtual keyboard, the key device, the portal and XWayland.
constexpr KeyRouteFacts kEveryRoute{Wayland, true, true, true, 2, No, true, NotInstalled, false, {}};

KeyRouteFacts Forced(KeyRoute route) {
    KeyRouteFacts facts = kEveryRoute;
    facts.forced = route;
    return facts;
}

// The notice's text, as start-up's facts and the portal's withdrawal that the notice tells of make it, with
// its reasons; none for KeyNotice::None.
std::u16string NoticeWith(KeyNotice notice, KeyRouteFacts found, const std::u16string& because) {
    switch (notice) {
    case PortalRefusedX11ProgramsOnly:
    case PortalRefusedNoKeys:
    case ForcedPortalRefused:
        found.portalWithdrawn = PortalWithdrawn::Refused;
        break;
    case PortalEndedX11ProgramsOnly:
    case PortalEndedNoKeys:
    case ForcedPortalEnded:
        found.portalWithdrawn = PortalWithdrawn::Ended;
        break;
    default:
        break;
    }
    const std::u16string text = KeyNoticeText(notice, found);
    return text.empty() ? text : text + because;
}

TEST(KeyRoutes, ARouteThatFailsToSetUpGivesWayToTheNextDownToNone) {
    struct Case {
        KeyRouteFacts facts;
        std::string failing;
        std::string made;
        char route; // where presses go
        KeyNotice notice;
    };
    const Case cases[] = {
        // Each route in the order failing in turn.
        {kEveryRoute, "", "V", 'V', None},
        {kEveryRoute, "V", "VU", 'U', None},
        {kEveryRoute, "VU", "VUP", 'P', None},
        {kEveryRoute, "VUP", "VUPX", 'X', PortalRefusedX11ProgramsOnly},
        {kEveryRoute, "VUPX", "VUPX", '-', PortalRefusedNoKeys},
        {{Wayland, true, true, true, 2, No, true, KeyDeviceRule::Installed, false, {}},
         "VUPX",
         "VUPX",
         '-',
         PortalRefusedNoKeys},
        // Without the portal, the notice says what is missing rather than what was refused.
        {{Wayland, true, true, false, 0, No, true, NotInstalled, false, {}},
         "VU",
         "VUX",
         'X',
         X11ProgramsOnly},
        {{Wayland, true, true, false, 0, No, false, NotInstalled, false, {}}, "VU", "VU", '-', NoKeys},
        // On X11 XTest is the only route: tried once, and its failure told.
        {{SessionKind::X11, true, true, true, 2, No, true, NotInstalled, false, {}},
         "X",
         "X",
         '-',
         RouteNotSetUp},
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
        StandIns standIns{c.failing};
        KeyRoutes routes(c.facts, MakersOf(standIns));
        EXPECT_EQ(standIns.made, c.made);
        EXPECT_EQ(routes.Notice(), NoticeWith(c.notice, c.facts, Because(c.made, c.failing)))
            << int(c.notice);
        EXPECT_EQ(PressedOn(routes, standIns), c.route);
        // Only the sender in use is kept.
        EXPECT_EQ(standIns.alive, c.route == '-' ? "" : std::string(1, c.route));
    }
}

// The portal's own call, as its sender makes it, and the event loop's step after it.
void PortalGivesWay(StandIns& standIns, SenderWithdrawal how) {
    standIns.portalGaveWay(how, kWithdrawn);
    standIns.LoopStep();
}

// The portal's sender is not let go inside its own call, but at the event loop's next step; and a step that
// comes after the routes have gone touches nothing of theirs.
TEST(KeyRoutes, AWithdrawnPortalGoesAtTheEventLoopsNextStep) {
    StandIns standIns{};
    {
        KeyRoutes routes(Forced(KeyRoute::Portal), MakersOf(standIns));
        standIns.portalGaveWay(SenderWithdrawal::Refused, kWithdrawn);
        EXPECT_EQ(standIns.alive, "P");
        standIns.LoopStep();
        EXPECT_EQ(standIns.alive, "");
    }
    {
        KeyRoutes routes(Forced(KeyRoute::Portal), MakersOf(standIns));
        standIns.portalGaveWay(SenderWithdrawal::Ended, kWithdrawn);
    }
    EXPECT_EQ(standIns.alive, "");
    standIns.LoopStep();
}

TEST(KeyRoutes, ThePortalGivingWayWhileRunningTellsOnceAndTheNextRouteTakesTheNextPress) {
    struct Case {
        KeyRouteFacts facts;
        std::string failing;
        SenderWithdrawal how;
        std::string made; // by the end
        char next;
        KeyNotice notice;
    };
    constexpr auto Refused = SenderWithdrawal::Refused;
    constexpr auto Ended = SenderWithdrawal::Ended;
    const Case cases[] = {
        // The routes that failed at start-up are not asked again.
        {kEveryRoute, "VU", Refused, "VUPX", 'X', PortalRefusedX11ProgramsOnly},
        {{Wayland, false, false, true, 2, No, false, NotInstalled, false, {}},
         "",
         Refused,
         "P",
         '-',
         PortalRefusedNoKeys},
        {{Wayland, false, false, true, 2, No, true, NotInstalled, false, {}},
         "X",
         Refused,
         "PX",
         '-',
         PortalRefusedNoKeys},
        {Forced(KeyRoute::Portal), "", Refused, "P", '-', ForcedPortalRefused},
        // An ended session takes the same routes, and says that the next run asks again.
        {kEveryRoute, "VU", Ended, "VUPX", 'X', PortalEndedX11ProgramsOnly},
        {{Wayland, false, false, true, 2, No, false, NotInstalled, false, {}},
         "",
         Ended,
         "P",
         '-',
         PortalEndedNoKeys},
        {Forced(KeyRoute::Portal), "", Ended, "P", '-', ForcedPortalEnded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "failing " << c.failing << ", notice " << int(c.notice));
        StandIns standIns{c.failing};
        KeyRoutes routes(c.facts, MakersOf(standIns));
        std::vector<std::u16string> told;
        routes.OnLaterNotice([&](const std::u16string& text) { told.push_back(text); });
        EXPECT_EQ(routes.Notice(), u"");
        ASSERT_EQ(PressedOn(routes, standIns), 'P');

        PortalGivesWay(standIns, c.how);
        EXPECT_EQ(told, std::vector{NoticeWith(c.notice, c.facts, Because(c.made, c.failing, 1))});
        EXPECT_EQ(standIns.alive.find('P'), std::string::npos);
        EXPECT_EQ(PressedOn(routes, standIns), c.next);
        EXPECT_EQ(standIns.made, c.made);
    }
}

// What the routes of a desktop with the portal and XWayland only did over a few runs: the routes made, where
// each run's first press went, and the notices told.
constexpr KeyRouteFacts kPortalAndXWayland{Wayland, false, false, true, 2, No, true, NotInstalled, false, {}};

struct Runs {
    std::string made;
    std::string pressedOn;
    std::vector<std::u16string> told;
};

// The portal gives way as `how` while the program runs; then runs start `runs` times. A portal made again
// gives way as `againGivesWay` says before the run's first press, where it says; it cannot be made at all
// where `remakeFails`.
Runs RunsAfter(SenderWithdrawal how, int runs, std::optional<SenderWithdrawal> againGivesWay = {},
               bool remakeFails = false) {
    StandIns standIns{};
    KeyRoutes routes(kPortalAndXWayland, MakersOf(standIns));
    Runs seen{};
    routes.OnLaterNotice([&](const std::u16string& text) { seen.told.push_back(text); });
    PortalGivesWay(standIns, how);
    if (remakeFails) standIns.failing = "P";
    for (int run = 0; run < runs; ++run) {
        routes.RunStarts();
        // The new portal's question is answered before the run's first press.
        if (againGivesWay && standIns.alive == "P") PortalGivesWay(standIns, *againGivesWay);
        seen.pressedOn += PressedOn(routes, standIns);
    }
    seen.made = standIns.made;
    return seen;
}

// The portal's notice after its withdrawal, or after it could not be made again.
std::u16string Told(KeyNotice notice, const char* reason = kWithdrawn) {
    return NoticeWith(notice, kPortalAndXWayland, u"\n\n原因：portal: " + FromUtf8(reason));
}

TEST(KeyRoutes, ASessionTheDesktopEndedIsAskedForAgainAtTheNextRunsStartOnce) {
    const Runs seen = RunsAfter(SenderWithdrawal::Ended, 3);
    EXPECT_EQ(seen.made, "PXP");
    EXPECT_EQ(seen.pressedOn, "PPP");
    EXPECT_EQ(seen.told, std::vector{Told(PortalEndedX11ProgramsOnly)});
}

TEST(KeyRoutes, ARefusalStandsOverTheRunsThatFollow) {
    const Runs seen = RunsAfter(SenderWithdrawal::Refused, 3);
    EXPECT_EQ(seen.made, "PX");
    EXPECT_EQ(seen.pressedOn, "XXX");
    EXPECT_EQ(seen.told, std::vector{Told(PortalRefusedX11ProgramsOnly)});
}

// Asking again fails as the portal cannot be made, or as the user refuses the question: one notice says so,
// and the runs after do not ask again.
TEST(KeyRoutes, AskingAgainThatFailsTellsOnceAndIsNotRepeated) {
    const Runs unmade = RunsAfter(SenderWithdrawal::Ended, 3, {}, true);
    EXPECT_EQ(unmade.made, "PXPX");
    EXPECT_EQ(unmade.pressedOn, "XXX");
    EXPECT_EQ(unmade.told, (std::vector{Told(PortalEndedX11ProgramsOnly),
                                        Told(PortalRefusedX11ProgramsOnly, "cannot be set up")}));

    const Runs refused = RunsAfter(SenderWithdrawal::Ended, 3, SenderWithdrawal::Refused);
    EXPECT_EQ(refused.made, "PXPX");
    EXPECT_EQ(refused.pressedOn, "XXX");
    EXPECT_EQ(refused.told,
              (std::vector{Told(PortalEndedX11ProgramsOnly), Told(PortalRefusedX11ProgramsOnly)}));
}

// The pieces the whole notices below are made of, as the user reads them.
constexpr std::u16string_view kX11Only =
    u"按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。";
constexpr std::u16string_view kNoKeys = u"按键将不会送出。";
constexpr std::u16string_view kUntilStart = u"在下次点击“开始执行”之前，";
constexpr std::u16string_view kSteps = u"\n\n可以这样做：";
constexpr std::u16string_view kInstall =
    u"\n• 安装按键设备软件包，然后重新启动本程序（这会允许本用户的所有程序创建输入设备）：\n"
    u"    sudo apt install timedkey-keydevice";
constexpr std::u16string_view kLogInAgain =
    u"\n• 注销并重新登录，然后重新启动本程序：按键设备的规则已经安装，新的登录才能使用按键设备。";
constexpr std::u16string_view kGnomeOnXorg =
    u"\n• 注销，在登录界面右下角的齿轮菜单中选择“GNOME Xorg”（英文界面为“GNOME on Xorg”）再登录：在 X11 "
    u"会话里，按键能送到所有程序。";
constexpr std::u16string_view kAllowAtStart = u"\n• 重新启动本程序，在桌面询问时允许它控制输入设备。";
constexpr std::u16string_view kStartAgain =
    u"\n• 点击“开始执行”（正在运行时，先点击“停止执行”）：本程序会再次向桌面请求。";
constexpr std::u16string_view kUnforced =
    u"\n• 不设置 TIMEDKEY_KEY_ROUTE，重新启动本程序，让它自己选择送出按键的办法。";
constexpr std::u16string_view kTraceStep =
    u"\n• 在终端里用 TIMEDKEY_TRACE=1 timedkey 启动本程序，查看每一步和它的原因。";
constexpr std::u16string_view kDetails = u"\n\n详情：";
constexpr std::u16string_view kNoVirtualKeyboard = u"桌面不提供虚拟键盘（zwp_virtual_keyboard_v1）";
constexpr std::u16string_view kNoRule =
    u"按键设备 /dev/uinput 打不开：它的 udev 规则 70-timedkey-uinput.rules 没有安装";
constexpr std::u16string_view kRuleNotYet = u"按键设备 /dev/uinput 打不开：它的 udev 规则 "
                                            u"70-timedkey-uinput.rules 已经安装，但本次登录还没有得到权限";
constexpr std::u16string_view kPortalNotBuilt =
    u"本程序的这个版本不带远程桌面门户（RemoteDesktop）的支持（它需要 libei 和 libportal）";
constexpr std::u16string_view kNoPortal = u"桌面不提供远程桌面门户（RemoteDesktop）";
constexpr std::u16string_view kRefused = u"桌面的远程桌面门户（RemoteDesktop）没有允许本程序发送按键";
constexpr std::u16string_view kEnded = u"桌面结束了远程桌面门户（RemoteDesktop）的会话（例如锁屏时）";
constexpr std::u16string_view kNoX = u"没有 X 显示（XWayland）";
constexpr std::u16string_view kKwinAsks =
    u"KWin 会在 X11 程序的按键送出前另外询问是否允许（拒绝后每个按键都会再问），所以本程序不再经 XWayland "
    u"送出按键";
constexpr std::u16string_view kForcedPortal = u"TIMEDKEY_KEY_ROUTE=portal 只允许远程桌面门户，但";
constexpr std::u16string_view kAnd = u"；";
constexpr std::u16string_view kEnd = u"。";

constexpr std::u16string_view kByTheDesktop = u"\n\n原因：portal: withdrawn by the stand-in desktop";

std::u16string Whole(std::initializer_list<std::u16string_view> pieces) {
    std::u16string text;
    for (const std::u16string_view piece : pieces)
        text += piece;
    return text;
}

// KDE Plasma 6 with XWayland: the portal, and X11 programs.
constexpr KeyRouteFacts kKde6{.session = Wayland, .portalBuilt = true, .portalVersion = 2, .xDisplay = true};

KeyRouteFacts AskingFor(KeyRoute route, KeyRouteFacts facts) {
    facts.forced = route;
    return facts;
}

// For each set of facts start-up can find, with the routes that then fail to set up and the portal's
// withdrawal while the program runs: the whole notice the user reads, or none. No notice gives a step that
// these facts rule out: the key device's where it opens or an X11 route failed, "GNOME on Xorg" off GNOME or
// where it is not installed, the key device's package where its rule is already there, leaving the route to
// the program where that leaves none.
TEST(KeyRoutes, TheWholeNoticeForEachSetOfFacts) {
    constexpr auto X11 = SessionKind::X11;
    constexpr auto Installed = KeyDeviceRule::Installed;
    constexpr auto Refused = SenderWithdrawal::Refused;
    constexpr auto Ended = SenderWithdrawal::Ended;
    struct Case {
        const char* desktop;
        KeyRouteFacts facts;
        std::string failing;
        std::optional<SenderWithdrawal> withdrawn; // the portal gives way while the program runs
        std::u16string notice;
    };
    const Case cases[] = {
        // Keys reach every program: no notice.
        {"X11", {.session = X11, .xDisplay = true}, "", {}, u""},
        {"sway", {.session = Wayland, .virtualKeyboardOffered = true, .xDisplay = true}, "", {}, u""},
        {"the key device allowed", {.session = Wayland, .uinputUsable = true}, "", {}, u""},
        {"GNOME 48",
         {.session = Wayland, .portalBuilt = true, .portalVersion = 2, .xDisplay = true},
         "",
         {},
         u""},
        // Debian 12's GNOME 43 on Wayland, this build without the portal: what the key device's package and
        // GNOME's X11 session can do.
        {"GNOME 43",
         {.session = Wayland, .xDisplay = true, .gnomeOnXorg = true},
         "",
         {},
         Whole({kX11Only, kSteps, kInstall, kGnomeOnXorg, kDetails, kNoVirtualKeyboard, kAnd, kNoRule, kAnd,
                kPortalNotBuilt, kEnd})},
        // GNOME 49 and later have no X11 session; KDE's desktop is not GNOME's.
        {"GNOME without its X11 session",
         {.session = Wayland, .xDisplay = true, .gnomeOnXorg = false},
         "",
         {},
         Whole({kX11Only, kSteps, kInstall, kDetails, kNoVirtualKeyboard, kAnd, kNoRule, kAnd,
                kPortalNotBuilt, kEnd})},
        {"KDE 5.27, the key device's rule installed",
         {.session = Wayland,
          .portalBuilt = true,
          .portalVersion = 1,
          .xDisplay = true,
          .keyDeviceRule = Installed},
         "",
         {},
         Whole({kX11Only, kSteps, kLogInAgain, kDetails, kNoVirtualKeyboard, kAnd, kRuleNotYet, kAnd,
                u"桌面的远程桌面门户（RemoteDesktop）是第 1 版，交不出键盘（需要第 2 版）", kEnd})},
        {"weston",
         {.session = Wayland, .portalBuilt = true},
         "",
         {},
         Whole({kNoKeys, kSteps, kInstall, kDetails, kNoVirtualKeyboard, kAnd, kNoRule, kAnd, kNoPortal, kAnd,
                kNoX, kEnd})},
        // A route found but not set up: the reasons tell of it, and no step concerns it.
        {"a key device that opens but makes no keyboard",
         {.session = Wayland, .uinputUsable = true, .xDisplay = true},
         "U",
         {},
         Whole({kX11Only, kDetails, kNoVirtualKeyboard, kAnd, kPortalNotBuilt, kEnd,
                u"\n\n原因：uinput: cannot be set up"})},
        {"a virtual keyboard refused, GNOME's X11 session there",
         {.session = Wayland, .virtualKeyboardOffered = true, .gnomeOnXorg = true},
         "V",
         {},
         Whole({kNoKeys, kSteps, kInstall, kGnomeOnXorg, kDetails, kNoRule, kAnd, kPortalNotBuilt, kAnd, kNoX,
                kEnd, u"\n\n原因：virtual-keyboard: cannot be set up"})},
        // X11's one route not set up: neither the key device nor another session is the way.
        {"X11 without XTest",
         {.session = X11, .xDisplay = true, .gnomeOnXorg = true},
         "X",
         {},
         Whole({kNoKeys, kSteps, kTraceStep, kDetails, u"唯一可用的送出按键的办法无法建立", kEnd,
                u"\n\n原因：xtest: cannot be set up"})},
        // The portal refused, or its session ended, while the program runs; or it could not be set up.
        {"GNOME 48, the portal refused",
         {.session = Wayland, .portalBuilt = true, .portalVersion = 2, .xDisplay = true, .gnomeOnXorg = true},
         "",
         Refused,
         Whole({kX11Only, kSteps, kAllowAtStart, kInstall, kGnomeOnXorg, kDetails, kNoVirtualKeyboard, kAnd,
                kNoRule, kAnd, kRefused, kEnd, kByTheDesktop})},
        {"GNOME 48, the portal's session ended",
         {.session = Wayland, .portalBuilt = true, .portalVersion = 2, .gnomeOnXorg = true},
         "",
         Ended,
         Whole({kUntilStart, kNoKeys, kSteps, kStartAgain, kDetails, kNoVirtualKeyboard, kAnd, kNoRule, kAnd,
                kEnded, kAnd, kNoX, kEnd, kByTheDesktop})},
        {"KDE 6, the portal's session ended",
         {.session = Wayland,
          .portalBuilt = true,
          .portalVersion = 2,
          .xDisplay = true,
          .keyDeviceRule = Installed},
         "",
         Ended,
         Whole({kUntilStart, kX11Only, kSteps, kStartAgain, kDetails, kNoVirtualKeyboard, kAnd, kRuleNotYet,
                kAnd, kEnded, kEnd, kByTheDesktop})},
        // KWin 6.7 asks before an X11 program's XTest keys, and again at every key once denied: after the
        // portal, XTest is not tried.
        {"KDE 6.7, the portal refused",
         {.session = Wayland,
          .portalBuilt = true,
          .portalVersion = 2,
          .xDisplay = true,
          .xtestAsksUser = true},
         "",
         Refused,
         Whole({kNoKeys, kSteps, kAllowAtStart, kInstall, kDetails, kNoVirtualKeyboard, kAnd, kNoRule, kAnd,
                kRefused, kAnd, kKwinAsks, kEnd, kByTheDesktop})},
        {"KDE 6.7, the portal's session ended",
         {.session = Wayland,
          .portalBuilt = true,
          .portalVersion = 2,
          .xDisplay = true,
          .xtestAsksUser = true},
         "",
         Ended,
         Whole({kUntilStart, kNoKeys, kSteps, kStartAgain, kDetails, kNoVirtualKeyboard, kAnd, kNoRule, kAnd,
                kEnded, kAnd, kKwinAsks, kEnd, kByTheDesktop})},
        {"a portal that cannot be set up",
         {.session = Wayland, .portalBuilt = true, .portalVersion = 2, .keyDeviceRule = Installed},
         "P",
         {},
         Whole({kNoKeys, kSteps, kAllowAtStart, kLogInAgain, kDetails, kNoVirtualKeyboard, kAnd, kRuleNotYet,
                kAnd, kRefused, kAnd, kNoX, kEnd, u"\n\n原因：portal: cannot be set up"})},
        // A route asked for by name: what it lacks, its own steps, and the program's own choice where that
        // finds a route.
        {"X11, the virtual keyboard asked for",
         {.session = X11, .xDisplay = true, .forced = KeyRoute::VirtualKeyboard},
         "",
         {},
         Whole({kNoKeys, kSteps, kUnforced, kDetails,
                u"TIMEDKEY_KEY_ROUTE=virtual-keyboard 只允许虚拟键盘，但", kNoVirtualKeyboard, kEnd})},
        {"weston, the key device asked for",
         {.session = Wayland, .forced = KeyRoute::Uinput},
         "",
         {},
         Whole({kNoKeys, kSteps, kInstall, kDetails, u"TIMEDKEY_KEY_ROUTE=uinput 只允许按键设备，但", kNoRule,
                kEnd})},
        {"X11, the key device asked for, its rule installed",
         {.session = X11,
          .xDisplay = true,
          .keyDeviceRule = Installed,
          .gnomeOnXorg = true,
          .forced = KeyRoute::Uinput},
         "",
         {},
         Whole({kNoKeys, kSteps, kLogInAgain, kUnforced, kDetails,
                u"TIMEDKEY_KEY_ROUTE=uinput 只允许按键设备，但", kRuleNotYet, kEnd})},
        {"sway without XWayland, XTest asked for",
         {.session = Wayland, .virtualKeyboardOffered = true, .forced = KeyRoute::XTest},
         "",
         {},
         Whole({kNoKeys, kSteps, kUnforced, kDetails, u"TIMEDKEY_KEY_ROUTE=xtest 只允许 X11 的 XTest，但",
                u"没有 X 显示（DISPLAY 没有设置）", kEnd})},
        {"GNOME 43, the portal asked for",
         {.session = Wayland, .xDisplay = true, .gnomeOnXorg = true, .forced = KeyRoute::Portal},
         "",
         {},
         Whole({kNoKeys, kSteps, kUnforced, kDetails, kForcedPortal, kPortalNotBuilt, kEnd})},
        {"weston, the portal asked for",
         {.session = Wayland, .portalBuilt = true, .forced = KeyRoute::Portal},
         "",
         {},
         Whole({kNoKeys, kDetails, kForcedPortal, kNoPortal, kEnd})},
        {"KDE 6, the portal asked for and refused", AskingFor(KeyRoute::Portal, kKde6), "", Refused,
         Whole({kNoKeys, kSteps, kAllowAtStart, kUnforced, kDetails, kForcedPortal, kRefused, kEnd,
                kByTheDesktop})},
        {"KDE 6, the portal asked for, its session ended", AskingFor(KeyRoute::Portal, kKde6), "", Ended,
         Whole({kUntilStart, kNoKeys, kSteps, kStartAgain, kDetails, kForcedPortal, kEnded, kEnd,
                kByTheDesktop})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        StandIns standIns{c.failing};
        KeyRoutes routes(c.facts, MakersOf(standIns));
        std::vector<std::u16string> told;
        routes.OnLaterNotice([&](const std::u16string& text) { told.push_back(text); });
        if (c.withdrawn) PortalGivesWay(standIns, *c.withdrawn);
        EXPECT_EQ(ToUtf8(routes.Notice()), ToUtf8(c.notice));
        if (c.withdrawn) {
            EXPECT_EQ(told, std::vector{c.notice});
        }
    }
}

// What a bug report's trace shows: the facts, each route tried and why it failed, the route chosen, and each
// press with its key code and route, or why it failed.
TEST(KeyRoutes, TheTraceTellsTheFactsTheRoutesTriedTheRouteChosenAndEachPress) {
    struct Case {
        KeyRouteFacts facts;
        std::string failing;
        std::optional<SenderWithdrawal> withdrawn; // the portal gives way before the press
        std::vector<std::string> lines;
    };
    const std::string every =
        "found: session wayland, virtual keyboard offered yes, uinput usable yes, portal "
        "built yes, portal version 2, portal withdrawn no, X display yes, key device rule installed no, "
        "GNOME on Xorg "
        "offered no, route asked for ";
    const Case cases[] = {
        {kEveryRoute,
         "V",
         {},
         {every + "none", "route virtual-keyboard not set up: cannot be set up", "route chosen: uinput",
          "key 0x5A down: key code 98 via uinput: sent"}},
        {{SessionKind::X11, false, false, false, 0, No, true, KeyDeviceRule::Installed, true, {}},
         "X",
         {},
         {"found: session x11, virtual keyboard offered no, uinput usable no, portal built no, portal "
          "version 0, "
          "portal withdrawn no, X display yes, key device rule installed yes, GNOME on Xorg offered yes, "
          "route "
          "asked for none",
          "route xtest not set up: cannot be set up", "route chosen: none, with a notice to the user",
          "key 0x5A down via none: failed: no way to send keys is left: xtest: cannot be set up"}},
        {Forced(KeyRoute::Portal),
         "",
         SenderWithdrawal::Ended,
         {every + "portal", "route chosen: portal", "route portal ended: withdrawn by the stand-in desktop",
          "route chosen: none, with a notice to the user",
          "key 0x5A down via none: failed: no way to send keys is left: portal: withdrawn by the stand-in "
          "desktop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        std::vector<std::string> lines;
        TraceTo([&](std::string_view line) { lines.emplace_back(line); });
        StandIns standIns{c.failing};
        KeyRoutes routes(c.facts, MakersOf(standIns));
        if (c.withdrawn) PortalGivesWay(standIns, *c.withdrawn);
        PressedOn(routes, standIns);
        TraceTo({});
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace

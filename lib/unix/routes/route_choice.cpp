// Key route choice and the notices that go with it.
#include "route_choice.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

bool PortalOffered(const KeyRouteFacts& facts) {
    return facts.portalBuilt && facts.portalVersion >= kPortalVersionWithEis &&
           facts.portalWithdrawn == PortalWithdrawn::No;
}

// The routes a user may ask for by name, what start-up must have found for each, how a route that turned
// out not to work is taken away, and what is said where it is missing.
struct NamedRoute {
    std::string_view name;
    KeyRoute route;
    bool (*available)(const KeyRouteFacts&);
    void (*withdraw)(KeyRouteFacts&);
    KeyNotice unavailable;
};

constexpr NamedRoute kNamedRoutes[] = {
    {"virtual-keyboard", KeyRoute::VirtualKeyboard,
     [](const KeyRouteFacts& f) { return f.virtualKeyboardOffered; },
     [](KeyRouteFacts& f) { f.virtualKeyboardOffered = false; }, KeyNotice::ForcedVirtualKeyboardUnavailable},
    {"uinput", KeyRoute::Uinput, [](const KeyRouteFacts& f) { return f.uinputUsable; },
     [](KeyRouteFacts& f) { f.uinputUsable = false; }, KeyNotice::ForcedUinputUnavailable},
    {"portal", KeyRoute::Portal, PortalOffered,
     [](KeyRouteFacts& f) { f.portalWithdrawn = PortalWithdrawn::Refused; },
     KeyNotice::ForcedPortalUnavailable},
    {"xtest", KeyRoute::XTest, [](const KeyRouteFacts& f) { return f.xDisplay; },
     [](KeyRouteFacts& f) { f.xDisplay = false; }, KeyNotice::ForcedXTestUnavailable},
};

const NamedRoute* Named(KeyRoute route) {
    const auto* it = std::find_if(std::begin(kNamedRoutes), std::end(kNamedRoutes),
                                  [route](const NamedRoute& entry) { return entry.route == route; });
    return it == std::end(kNamedRoutes) ? nullptr : it;
}

struct NoticeText {
    KeyNotice notice;
    bool missingDesktopWay;     // begins with why the desktop's ways are missing
    std::u16string_view reason; // otherwise: why the routes before it in the order are missing
    std::u16string_view text;
    bool explainsDevice; // ends with how to allow the key device
};

constexpr std::u16string_view kInstallRule =
    u"\n\n要让按键送到所有程序，可以允许使用按键设备（这会允许本用户的所有程序创建输入设备）：以 root "
    u"身份安装 "
    u"timedkey-keydevice 软件包（从源码构建时执行 cmake --install build/linux --component keydevice），"
    u"它安装 udev 规则 70-timedkey-uinput.rules 和 uinput 模块的自动加载，然后注销并重新登录。";
// The key device's package has loaded the module and applied the rule to the device; only a session that
// began before that still lacks the access.
constexpr std::u16string_view kRuleInstalled =
    u"\n\n按键设备的 udev 规则 70-timedkey-uinput.rules 已经安装：注销并重新登录后，按键即可送到所有程序。";

// Where this build has the portal route, only the desktop can be missing it; where it lacks the route, the
// user may also need the build that has it.
constexpr std::u16string_view kNoDesktopWayHere =
    u"没有可用的虚拟键盘（zwp_virtual_keyboard_v1）或远程桌面门户（RemoteDesktop），按键设备 /dev/uinput "
    u"也无法打开";
constexpr std::u16string_view kNoDesktopWayInThisBuild =
    u"没有可用的虚拟键盘（zwp_virtual_keyboard_v1）或远程桌面门户（RemoteDesktop，需要 Debian 13 "
    u"版本的本程序），按键设备 /dev/uinput 也无法打开";
constexpr std::u16string_view kPortalRefused =
    u"桌面的远程桌面门户（RemoteDesktop）没有允许本程序发送按键；下次启动本程序时桌面会再次询问。";
constexpr std::u16string_view kPortalEnded = u"桌面结束了远程桌面门户（RemoteDesktop）的会话（例如锁屏时）；"
                                             u"下次点击“开始执行”时会再次询问桌面。";

constexpr NoticeText kNoticeTexts[] = {
    {KeyNotice::X11ProgramsOnly,
     true,
     {},
     u"：按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。",
     true},
    {KeyNotice::NoKeys, true, {}, u"，也没有 X 显示：按键将不会送出。", true},
    {KeyNotice::ForcedVirtualKeyboardUnavailable,
     false,
     {},
     u"TIMEDKEY_KEY_ROUTE=virtual-keyboard，但桌面不提供虚拟键盘（zwp_virtual_keyboard_"
     u"v1）：按键将不会送出。",
     false},
    {KeyNotice::ForcedUinputUnavailable,
     false,
     {},
     u"TIMEDKEY_KEY_ROUTE=uinput，但按键设备 /dev/uinput 无法打开：按键将不会送出。",
     true},
    {KeyNotice::ForcedXTestUnavailable,
     false,
     {},
     u"TIMEDKEY_KEY_ROUTE=xtest，但没有 X 显示：按键将不会送出。",
     false},
    {KeyNotice::ForcedPortalUnavailable,
     false,
     {},
     u"TIMEDKEY_KEY_ROUTE=portal，但桌面不提供远程桌面门户（RemoteDesktop 第 2 版），或者本程序构建时没有"
     u"门户支持（libei、libportal）：按键将不会送出。",
     false},
    {KeyNotice::PortalRefusedX11ProgramsOnly, false, kPortalRefused,
     u"现在按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。", true},
    {KeyNotice::PortalRefusedNoKeys, false, kPortalRefused, u"现在没有别的办法送出按键：按键将不会送出。",
     true},
    {KeyNotice::ForcedPortalRefused, false, kPortalRefused, u"TIMEDKEY_KEY_ROUTE=portal：按键将不会送出。",
     false},
    {KeyNotice::PortalEndedX11ProgramsOnly, false, kPortalEnded,
     u"在那之前按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。", false},
    {KeyNotice::PortalEndedNoKeys, false, kPortalEnded, u"在那之前没有别的办法送出按键：按键将不会送出。",
     false},
    {KeyNotice::ForcedPortalEnded, false, kPortalEnded,
     u"TIMEDKEY_KEY_ROUTE=portal：在那之前按键将不会送出。", false},
    {KeyNotice::RouteNotSetUp, false, {}, u"送出按键的办法无法建立：按键将不会送出。", false},
};

// The notice where the portal is gone, by how it went; `otherwise` where it was never there.
KeyNotice AfterPortal(const KeyRouteFacts& facts, KeyNotice otherwise, KeyNotice refused, KeyNotice ended) {
    switch (facts.portalWithdrawn) {
    case PortalWithdrawn::Refused:
        return refused;
    case PortalWithdrawn::Ended:
        return ended;
    case PortalWithdrawn::No:
        break;
    }
    return otherwise;
}

} // namespace

KeyRouteChoice ChooseKeyRoute(const KeyRouteFacts& facts) {
    if (const NamedRoute* forced = facts.forced ? Named(*facts.forced) : nullptr) {
        if (forced->available(facts)) return {forced->route, KeyNotice::None};
        if (forced->route != KeyRoute::Portal) return {KeyRoute::None, forced->unavailable};
        return {KeyRoute::None, AfterPortal(facts, forced->unavailable, KeyNotice::ForcedPortalRefused,
                                            KeyNotice::ForcedPortalEnded)};
    }
    // On X11 the X server's keymap already gives each key its character, and XTest needs no rights.
    if (facts.session == SessionKind::X11) return {KeyRoute::XTest, KeyNotice::None};
    // The compositor's own way asks for nothing; a usable key device is one the user chose to allow; the
    // portal asks the user once.
    if (facts.virtualKeyboardOffered) return {KeyRoute::VirtualKeyboard, KeyNotice::None};
    if (facts.uinputUsable) return {KeyRoute::Uinput, KeyNotice::None};
    if (PortalOffered(facts)) return {KeyRoute::Portal, KeyNotice::None};
    // Where the compositor asks before XTest keys, a desktop that has withdrawn the portal is not asked
    // again that way: a user who refused would be asked at every key, and keys go nowhere until answered.
    if (facts.xDisplay && (facts.portalWithdrawn == PortalWithdrawn::No || !facts.xtestAsksUser))
        return {KeyRoute::XTest,
                AfterPortal(facts, KeyNotice::X11ProgramsOnly, KeyNotice::PortalRefusedX11ProgramsOnly,
                            KeyNotice::PortalEndedX11ProgramsOnly)};
    return {KeyRoute::None, AfterPortal(facts, KeyNotice::NoKeys, KeyNotice::PortalRefusedNoKeys,
                                        KeyNotice::PortalEndedNoKeys)};
}

bool PortalWorthAsking(const KeyRouteFacts& facts) {
    if (!facts.portalBuilt) return false;
    if (facts.forced) return *facts.forced == KeyRoute::Portal;
    return facts.session == SessionKind::Wayland && !facts.virtualKeyboardOffered && !facts.uinputUsable;
}

KeyRouteFacts WithoutRoute(KeyRouteFacts facts, KeyRoute route) {
    if (const NamedRoute* named = Named(route)) named->withdraw(facts);
    return facts;
}

SessionKind SessionKindOf(std::string_view waylandDisplay, std::string_view sessionType) {
    return !waylandDisplay.empty() || sessionType == "wayland" ? SessionKind::Wayland : SessionKind::X11;
}

std::optional<KeyRoute> ForcedKeyRoute(std::string_view name) {
    const auto* it = std::find_if(std::begin(kNamedRoutes), std::end(kNamedRoutes),
                                  [name](const NamedRoute& entry) { return entry.name == name; });
    if (it == std::end(kNamedRoutes)) return std::nullopt;
    return it->route;
}

std::string DescribeKeyRouteFacts(const KeyRouteFacts& facts) {
    auto yesNo = [](bool fact) { return fact ? "yes" : "no"; };
    constexpr const char* kWithdrawn[] = {"no", "refused", "ended"};
    std::string text = facts.session == SessionKind::Wayland ? "session wayland" : "session x11";
    text += std::string(", virtual keyboard offered ") + yesNo(facts.virtualKeyboardOffered);
    text += std::string(", uinput usable ") + yesNo(facts.uinputUsable);
    text += std::string(", portal built ") + yesNo(facts.portalBuilt);
    text += ", portal version " + std::to_string(facts.portalVersion);
    text += std::string(", portal withdrawn ") + kWithdrawn[static_cast<int>(facts.portalWithdrawn)];
    text += std::string(", X display ") + yesNo(facts.xDisplay);
    text += ", route asked for " + std::string(facts.forced ? KeyRouteName(*facts.forced) : "none");
    return text;
}

std::string_view KeyRouteName(KeyRoute route) {
    const NamedRoute* named = Named(route);
    return named ? named->name : "none";
}

std::u16string KeyNoticeText(KeyNotice notice, KeyDeviceRule rule, PortalInBuild portal) {
    const auto* it = std::find_if(std::begin(kNoticeTexts), std::end(kNoticeTexts),
                                  [notice](const NoticeText& entry) { return entry.notice == notice; });
    if (it == std::end(kNoticeTexts)) return {};
    std::u16string text(!it->missingDesktopWay         ? it->reason
                        : portal == PortalInBuild::Yes ? kNoDesktopWayHere
                                                       : kNoDesktopWayInThisBuild);
    text += it->text;
    if (it->explainsDevice) text += rule == KeyDeviceRule::Installed ? kRuleInstalled : kInstallRule;
    return text;
}

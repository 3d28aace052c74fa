// Key route choice and the notices that go with it.
#include "key_route.h"

#include <algorithm>
#include <iterator>

namespace {

// The routes a user may ask for by name, what start-up must have found for each, and what is said
// where it has not.
struct NamedRoute {
    std::string_view name;
    KeyRoute route;
    bool KeyRouteFacts::*available;
    KeyNotice unavailable;
};

constexpr NamedRoute kNamedRoutes[] = {
    {"virtual-keyboard", KeyRoute::VirtualKeyboard, &KeyRouteFacts::virtualKeyboardOffered,
     KeyNotice::ForcedVirtualKeyboardUnavailable},
    {"uinput", KeyRoute::Uinput, &KeyRouteFacts::uinputUsable, KeyNotice::ForcedUinputUnavailable},
    {"xtest", KeyRoute::XTest, &KeyRouteFacts::xDisplay, KeyNotice::ForcedXTestUnavailable},
};

const NamedRoute* Named(KeyRoute route) {
    const auto* it = std::find_if(std::begin(kNamedRoutes), std::end(kNamedRoutes),
                                  [route](const NamedRoute& entry) { return entry.route == route; });
    return it == std::end(kNamedRoutes) ? nullptr : it;
}

struct NoticeText {
    KeyNotice notice;
    std::u16string_view text;
    bool explainsDevice; // ends with how to allow the key device
};

constexpr std::u16string_view kInstallRule =
    u"\n\n要让按键送到所有程序，请允许使用按键设备：以 root 身份执行 "
    u"cmake --install build/linux --component keydevice（安装 udev 规则 70-timedkey-uinput.rules "
    u"和 uinput 模块的自动加载），然后注销并重新登录。";
// The package's own scripts have loaded the module and applied the rule to the device; only a session
// that began before that still lacks the access.
constexpr std::u16string_view kRuleInstalled =
    u"\n\n按键设备的 udev 规则 70-timedkey-uinput.rules 已经安装：注销并重新登录后，按键即可送到所有程序。";

constexpr NoticeText kNoticeTexts[] = {
    {KeyNotice::X11ProgramsOnly,
     u"桌面不提供虚拟键盘（zwp_virtual_keyboard_v1），按键设备 /dev/uinput 也无法打开：按键只能送到 X11 "
     u"程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。",
     true},
    {KeyNotice::NoKeys,
     u"桌面不提供虚拟键盘（zwp_virtual_keyboard_v1），按键设备 /dev/uinput 无法打开，也没有 X "
     u"显示：按键将不会"
     u"送出。",
     true},
    {KeyNotice::ForcedVirtualKeyboardUnavailable,
     u"TIMEDKEY_KEY_ROUTE=virtual-keyboard，但桌面不提供虚拟键盘（zwp_virtual_keyboard_"
     u"v1）：按键将不会送出。",
     false},
    {KeyNotice::ForcedUinputUnavailable,
     u"TIMEDKEY_KEY_ROUTE=uinput，但按键设备 /dev/uinput 无法打开：按键将不会送出。", true},
    {KeyNotice::ForcedXTestUnavailable, u"TIMEDKEY_KEY_ROUTE=xtest，但没有 X 显示：按键将不会送出。", false},
};

} // namespace

KeyRouteChoice ChooseKeyRoute(const KeyRouteFacts& facts) {
    if (const NamedRoute* forced = facts.forced ? Named(*facts.forced) : nullptr)
        return facts.*forced->available ? KeyRouteChoice{forced->route, KeyNotice::None}
                                        : KeyRouteChoice{KeyRoute::None, forced->unavailable};
    // On X11 the X server's keymap already gives each key its character, and XTest needs no rights.
    if (facts.session == SessionKind::X11) return {KeyRoute::XTest, KeyNotice::None};
    // The compositor's own way asks for nothing; a usable key device is one the user chose to allow.
    if (facts.virtualKeyboardOffered) return {KeyRoute::VirtualKeyboard, KeyNotice::None};
    if (facts.uinputUsable) return {KeyRoute::Uinput, KeyNotice::None};
    if (facts.xDisplay) return {KeyRoute::XTest, KeyNotice::X11ProgramsOnly};
    return {KeyRoute::None, KeyNotice::NoKeys};
}

KeyRouteFacts WithoutRoute(KeyRouteFacts facts, KeyRoute route) {
    if (const NamedRoute* named = Named(route)) facts.*named->available = false;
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

std::u16string KeyNoticeText(KeyNotice notice, KeyDeviceRule rule) {
    const auto* it = std::find_if(std::begin(kNoticeTexts), std::end(kNoticeTexts),
                                  [notice](const NoticeText& entry) { return entry.notice == notice; });
    if (it == std::end(kNoticeTexts)) return {};
    std::u16string text(it->text);
    if (it->explainsDevice) text += rule == KeyDeviceRule::Installed ? kRuleInstalled : kInstallRule;
    return text;
}

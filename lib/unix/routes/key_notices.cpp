// The notices' texts: what becomes of the keys, what the user can do about it on this system, and why.
#include "route_choice.h"

#include "utf8.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

// What the user can do, each given only where the facts leave it open.
enum class Step {
    KeyDevice,     // allow the key device: its package, or a new login where its rule is installed
    GnomeOnXorg,   // log in to GNOME's X11 session, where keys reach every program
    AllowAtStart,  // start the program again, and allow it when the desktop asks
    StartRunAgain, // the next run's start asks the desktop again
    Unforced,      // leave the route to the program
    Trace,         // see each step and its reason
};

// What the details say about the ways out.
enum class Why {
    WaylandWaysMissing, // what the Wayland desktop lacks, and what the portal did
    VirtualKeyboard,
    KeyDevice,
    XTest,
    Portal,
    OneRouteNotSetUp,
};

struct NoticeText {
    KeyNotice notice;
    std::u16string_view outcome; // one sentence: what becomes of the keys
    std::initializer_list<Step> steps;
    std::u16string_view forced; // the route the user named, where the notice is about it
    Why why;
};

constexpr std::u16string_view kX11Only =
    u"按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。";
constexpr std::u16string_view kNone = u"按键将不会送出。";
constexpr std::u16string_view kX11OnlyUntilStart =
    u"在下次点击“开始执行”之前，按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。";
constexpr std::u16string_view kNoneUntilStart = u"在下次点击“开始执行”之前，按键将不会送出。";

constexpr std::u16string_view kForcedPortal = u"TIMEDKEY_KEY_ROUTE=portal 只允许远程桌面门户";

using enum Step;
const NoticeText kNoticeTexts[] = {
    {KeyNotice::X11ProgramsOnly, kX11Only, {KeyDevice, GnomeOnXorg}, {}, Why::WaylandWaysMissing},
    {KeyNotice::NoKeys, kNone, {KeyDevice, GnomeOnXorg}, {}, Why::WaylandWaysMissing},
    {KeyNotice::ForcedVirtualKeyboardUnavailable,
     kNone,
     {Unforced},
     u"TIMEDKEY_KEY_ROUTE=virtual-keyboard 只允许虚拟键盘",
     Why::VirtualKeyboard},
    {KeyNotice::ForcedUinputUnavailable,
     kNone,
     {KeyDevice, Unforced},
     u"TIMEDKEY_KEY_ROUTE=uinput 只允许按键设备",
     Why::KeyDevice},
    {KeyNotice::ForcedXTestUnavailable,
     kNone,
     {Unforced},
     u"TIMEDKEY_KEY_ROUTE=xtest 只允许 X11 的 XTest",
     Why::XTest},
    {KeyNotice::ForcedPortalUnavailable, kNone, {Unforced}, kForcedPortal, Why::Portal},
    {KeyNotice::PortalRefusedX11ProgramsOnly,
     kX11Only,
     {AllowAtStart, KeyDevice, GnomeOnXorg},
     {},
     Why::WaylandWaysMissing},
    {KeyNotice::PortalRefusedNoKeys,
     kNone,
     {AllowAtStart, KeyDevice, GnomeOnXorg},
     {},
     Why::WaylandWaysMissing},
    {KeyNotice::ForcedPortalRefused, kNone, {AllowAtStart, Unforced}, kForcedPortal, Why::Portal},
    {KeyNotice::PortalEndedX11ProgramsOnly, kX11OnlyUntilStart, {StartRunAgain}, {}, Why::WaylandWaysMissing},
    {KeyNotice::PortalEndedNoKeys, kNoneUntilStart, {StartRunAgain}, {}, Why::WaylandWaysMissing},
    {KeyNotice::ForcedPortalEnded, kNoneUntilStart, {StartRunAgain}, kForcedPortal, Why::Portal},
    {KeyNotice::RouteNotSetUp, kNone, {Trace}, {}, Why::OneRouteNotSetUp},
};

// Whether a step is open on this system, and what it says.
bool Open(Step step, const KeyRouteFacts& found) {
    switch (step) {
    case KeyDevice:
        return !found.uinputUsable;
    case GnomeOnXorg:
        return found.gnomeOnXorg && found.session == SessionKind::Wayland;
    case Unforced: {
        KeyRouteFacts unforced = found;
        unforced.forced.reset();
        return ChooseKeyRoute(unforced).route != KeyRoute::None;
    }
    case AllowAtStart:
    case StartRunAgain:
    case Trace:
        break;
    }
    return true;
}

std::u16string_view StepText(Step step, const KeyRouteFacts& found) {
    switch (step) {
    case KeyDevice:
        // The package's install script grants the seat's user the device at once; a session that began away
        // from the seat, or before the rule, gets it at its next login.
        return found.keyDeviceRule == KeyDeviceRule::Installed
                   ? u"注销并重新登录，然后重新启动本程序：按键设备的规则已经安装，新的登录才能使用按键设备。"
                   : u"安装按键设备软件包，然后重新启动本程序（这会允许本用户的所有程序创建输入设备）：\n"
                     u"    sudo apt install timedkey-keydevice";
    case GnomeOnXorg:
        return u"注销，在登录界面右下角的齿轮菜单中选择“GNOME Xorg”（英文界面为“GNOME on Xorg”）再登录：在 "
               u"X11 "
               u"会话里，按键能送到所有程序。";
    case AllowAtStart:
        return u"重新启动本程序，在桌面询问时允许它控制输入设备。";
    case StartRunAgain:
        return u"点击“开始执行”（正在运行时，先点击“停止执行”）：本程序会再次向桌面请求。";
    case Unforced:
        return u"不设置 TIMEDKEY_KEY_ROUTE，重新启动本程序，让它自己选择送出按键的办法。";
    case Trace:
        return u"在终端里用 TIMEDKEY_TRACE=1 timedkey 启动本程序，查看每一步和它的原因。";
    }
    return {};
}

constexpr std::u16string_view kVirtualKeyboardMissing = u"桌面不提供虚拟键盘（zwp_virtual_keyboard_v1）";

std::u16string_view KeyDeviceClosed(const KeyRouteFacts& found) {
    return found.keyDeviceRule == KeyDeviceRule::Installed
               ? u"按键设备 /dev/uinput 打不开：它的 udev 规则 70-timedkey-uinput.rules "
                 u"已经安装，但本次登录还没有得到权限"
               : u"按键设备 /dev/uinput 打不开：它的 udev 规则 70-timedkey-uinput.rules 没有安装";
}

// Why the portal gives no keys: what it did, or why it was never asked.
std::u16string PortalMissing(const KeyRouteFacts& found) {
    switch (found.portalWithdrawn) {
    case PortalWithdrawn::Refused:
        return u"桌面的远程桌面门户（RemoteDesktop）没有允许本程序发送按键";
    case PortalWithdrawn::Ended:
        return u"桌面结束了远程桌面门户（RemoteDesktop）的会话（例如锁屏时）";
    case PortalWithdrawn::No:
        break;
    }
    if (!found.portalBuilt)
        return u"本程序的这个版本不带远程桌面门户（RemoteDesktop）的支持（它需要 libei 和 libportal）";
    if (found.portalVersion == 0) return u"桌面不提供远程桌面门户（RemoteDesktop）";
    return u"桌面的远程桌面门户（RemoteDesktop）是第 " + FromUtf8(std::to_string(found.portalVersion)) +
           u" 版，交不出键盘（需要第 " + FromUtf8(std::to_string(kPortalVersionWithEis)) + u" 版）";
}

// The details' clauses: what start-up found missing; a route that was found but could not be set up is told
// by the reasons that follow the notice.
std::u16string Details(const NoticeText& entry, const KeyRouteFacts& found) {
    std::u16string clauses;
    auto add = [&clauses](std::u16string_view clause) {
        if (!clauses.empty()) clauses += u"；";
        clauses += clause;
    };
    switch (entry.why) {
    case Why::WaylandWaysMissing:
        if (!found.virtualKeyboardOffered) add(kVirtualKeyboardMissing);
        if (!found.uinputUsable) add(KeyDeviceClosed(found));
        add(PortalMissing(found));
        if (!found.xDisplay)
            add(u"没有 X 显示（XWayland）");
        else if (found.xtestAsksUser && found.portalWithdrawn != PortalWithdrawn::No)
            add(u"KWin 会在 X11 程序的按键送出前另外询问是否允许（拒绝后每个按键都会再问），所以本程序不再经 "
                u"XWayland 送出按键");
        break;
    case Why::VirtualKeyboard:
        add(found.virtualKeyboardOffered ? u"桌面的虚拟键盘（zwp_virtual_keyboard_v1）无法建立"
                                         : kVirtualKeyboardMissing);
        break;
    case Why::KeyDevice:
        add(found.uinputUsable ? u"按键设备 /dev/uinput 上的键盘无法建立" : KeyDeviceClosed(found));
        break;
    case Why::XTest:
        add(found.xDisplay ? u"X 显示的 XTest 无法建立" : u"没有 X 显示（DISPLAY 没有设置）");
        break;
    case Why::Portal:
        add(PortalMissing(found));
        break;
    case Why::OneRouteNotSetUp:
        add(u"唯一可用的送出按键的办法无法建立");
        break;
    }
    return entry.forced.empty() ? clauses : std::u16string(entry.forced) + u"，但" + clauses;
}

} // namespace

std::u16string KeyNoticeText(KeyNotice notice, const KeyRouteFacts& found) {
    const auto* entry = std::find_if(std::begin(kNoticeTexts), std::end(kNoticeTexts),
                                     [notice](const NoticeText& text) { return text.notice == notice; });
    if (entry == std::end(kNoticeTexts)) return {};
    std::u16string text(entry->outcome);
    std::u16string steps;
    for (const Step step : entry->steps)
        if (Open(step, found)) steps += u"\n• " + std::u16string(StepText(step, found));
    if (!steps.empty()) text += u"\n\n可以这样做：" + steps;
    return text + u"\n\n详情：" + Details(*entry, found) + u"。";
}

// The way synthesised keys leave the program where a desktop offers more than one, decided once at start-up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class KeyRoute {
    XTest,           // the X server's test extension: X11 programs only, needs no rights
    VirtualKeyboard, // a keyboard of the program's own that a wlroots compositor makes: needs no rights
    Uinput,          // a virtual keyboard of the kernel: every program, on X11 and Wayland alike
    Portal,          // the desktop's RemoteDesktop portal (GNOME, KDE): the desktop asks the user once
    None,            // no way out: every press fails
};

enum class SessionKind { X11, Wayland };

// Whether the desktop's portal has been withdrawn while the program runs, and how: a refusal stands until the
// program starts again; a session the desktop ended (the screen locked, the user stopped the sharing) is
// asked for again at the next run's start.
enum class PortalWithdrawn { No, Refused, Ended };

// What the portal's sender calls, from the event loop, once the desktop has withdrawn it: how, and why.
using PortalGaveWayCall = std::function<void(PortalWithdrawn how, const std::string& reason)>;

// What the user is told once at start-up when keys cannot reach every program.
enum class KeyNotice {
    None,
    X11ProgramsOnly,
    NoKeys,
    ForcedVirtualKeyboardUnavailable,
    ForcedUinputUnavailable,
    ForcedXTestUnavailable,
    ForcedPortalUnavailable,
    // The desktop's portal said no to keys, or could not be reached; what remains is said with it.
    PortalRefusedX11ProgramsOnly,
    PortalRefusedNoKeys,
    ForcedPortalRefused,
    // The desktop ended the portal's session; what remains until the next run asks again is said with it.
    PortalEndedX11ProgramsOnly,
    PortalEndedNoKeys,
    ForcedPortalEnded,
    // The one route there was could not be set up after all: the reason is told with it.
    RouteNotSetUp,
};

// What start-up finds out about the desktop, the kernel's key device and the user's wishes.
struct KeyRouteFacts {
    SessionKind session;
    bool virtualKeyboardOffered;     // the Wayland compositor offers zwp_virtual_keyboard_v1 on a seat
    bool uinputUsable;               // the key device opens for writing
    bool portalBuilt;                // this build has the portal route (it needs libei and libportal)
    unsigned portalVersion;          // the desktop portal's RemoteDesktop version offering keyboards; 0: none
    PortalWithdrawn portalWithdrawn; // learnt while running
    bool xDisplay;                   // an X display is named (the X server, or XWayland on Wayland)
    std::optional<KeyRoute> forced;  // a route the user asked for by name
    bool xtestAsksUser = false;      // the compositor asks the user before XTest keys (KWin 6.7 and later)
};

// The portal's first version that hands over a libei connection (ConnectToEIS).
constexpr unsigned kPortalVersionWithEis = 2;

struct KeyRouteChoice {
    KeyRoute route;
    KeyNotice notice;
    bool operator==(const KeyRouteChoice&) const = default;
};

KeyRouteChoice ChooseKeyRoute(const KeyRouteFacts& facts);

// Whether start-up need ask the desktop's portal at all (a question over the session bus that may start the
// portal): only on Wayland where the routes before it in the order are missing, or where it is named.
bool PortalWorthAsking(const KeyRouteFacts& facts);

// The facts once the route chosen from them turned out not to work after all (its sender could not be
// made), so that choosing again takes the next route.
KeyRouteFacts WithoutRoute(KeyRouteFacts facts, KeyRoute route);

// The session kind from the environment's WAYLAND_DISPLAY and XDG_SESSION_TYPE (empty when unset).
SessionKind SessionKindOf(std::string_view waylandDisplay, std::string_view sessionType);

// The route named by TIMEDKEY_KEY_ROUTE ("virtual-keyboard", "uinput", "portal" or "xtest"); anything else
// asks for none in particular.
std::optional<KeyRoute> ForcedKeyRoute(std::string_view name);

// What start-up found, in words, for the trace.
std::string DescribeKeyRouteFacts(const KeyRouteFacts& facts);

// The route's name, as TIMEDKEY_KEY_ROUTE names it ("none" for KeyRoute::None).
std::string_view KeyRouteName(KeyRoute route);

// How the key device's udev rule stands: installed with the program (its package, or cmake --install), or not
// yet, as for a program run from its build.
enum class KeyDeviceRule { Installed, NotInstalled };

// Whether this build has the portal route: where it has, a notice blames only the desktop for its absence.
enum class PortalInBuild { Yes, No };

// The notice's text, in the language of the window; empty for KeyNotice::None. Where the key device would
// help, it ends with the step that allows it, which depends on whether its rule is already installed.
std::u16string KeyNoticeText(KeyNotice notice, KeyDeviceRule rule, PortalInBuild portal);

// The way synthesised keys leave the program where a desktop offers more than one, decided once at start-up.
#pragma once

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

// How the key device's udev rule stands: installed with the program (its package), or not yet, as for a
// program run from its build.
enum class KeyDeviceRule { NotInstalled, Installed };

// What start-up finds out about the desktop, the kernel's key device and the user's wishes; nothing, where
// not said.
struct KeyRouteFacts {
    SessionKind session = SessionKind::X11;
    bool virtualKeyboardOffered = false; // the Wayland compositor offers zwp_virtual_keyboard_v1 on a seat
    bool uinputUsable = false;           // the key device opens for writing
    bool portalBuilt = false;            // this build has the portal route (it needs libei and libportal)
    unsigned portalVersion = 0; // the desktop portal's RemoteDesktop version offering keyboards; 0: none
    PortalWithdrawn portalWithdrawn = PortalWithdrawn::No; // learnt while running
    bool xDisplay = false; // an X display is named (the X server, or XWayland on Wayland)
    KeyDeviceRule keyDeviceRule = KeyDeviceRule::NotInstalled;
    bool gnomeOnXorg = false;            // the desktop is GNOME, and its login screen offers "GNOME on Xorg"
    std::optional<KeyRoute> forced = {}; // a route the user asked for by name
    bool xtestAsksUser = false; // the compositor asks the user before XTest keys (KWin 6.7 and later)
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

// Whether XDG_CURRENT_DESKTOP, a list split by ':', names GNOME (as "ubuntu:GNOME" and GNOME Classic's
// "GNOME-Classic:GNOME" do).
bool GnomeDesktop(std::string_view currentDesktop);

// The route named by TIMEDKEY_KEY_ROUTE ("virtual-keyboard", "uinput", "portal" or "xtest"); anything else
// asks for none in particular.
std::optional<KeyRoute> ForcedKeyRoute(std::string_view name);

// What start-up found, in words, for the trace.
std::string DescribeKeyRouteFacts(const KeyRouteFacts& facts);

// The route's name, as TIMEDKEY_KEY_ROUTE names it ("none" for KeyRoute::None).
std::string_view KeyRouteName(KeyRoute route);

// The notice's text, in the language of the window; empty for KeyNotice::None. It says first what becomes of
// the keys, then what the user can do that these facts leave open, then why; `found` holds the facts as
// start-up found them, with the portal's withdrawal since.
std::u16string KeyNoticeText(KeyNotice notice, const KeyRouteFacts& found);

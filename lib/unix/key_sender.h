// The ways a key event leaves the program on Linux, each behind the same small interface; key_routes.cpp
// picks one at start-up.
#pragma once

#include "key_route.h"
#include "key_route_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KeySender {
  public:
    virtual ~KeySender() = default;
    // Takes the keymap in force now: the keys that virtual keys press follow it from the next event on.
    virtual void TakeKeymapInForce() = 0;
    // Sends one key event of a virtual key, and answers the key code it sent as (the X keycode, or the
    // kernel's event code). Raises KeyRouteError where the key cannot be sent.
    virtual uint16_t Send(uint8_t virtualKey, bool down) = 0;
};

// Through the X server's test extension, into the focused X window (xtest_sender.cpp).
std::unique_ptr<KeySender> NewXTestSender();

// Through a keyboard of the program's own that the Wayland compositor makes on its seat
// (virtual_keyboard_sender.cpp). Raises KeyRouteError where the compositor offers none or refuses it.
std::unique_ptr<KeySender> NewVirtualKeyboardSender();

// Whether the Wayland compositor offers such keyboards (zwp_virtual_keyboard_v1) on a seat.
bool VirtualKeyboardOffered();

// Through a virtual keyboard of the kernel's uinput device, created at once (uinput_sender.cpp).
// Raises KeyRouteError where the device cannot be created.
std::unique_ptr<KeySender> NewUinputSender();

// Whether the kernel's uinput device opens for writing, i.e. NewUinputSender can work.
bool UinputUsable();

// Through the desktop's RemoteDesktop portal (GNOME, KDE) and the libei connection it hands over
// (portal_sender.cpp where this build has libei and libportal, portal_absent.cpp elsewhere). The desktop is
// asked once the event loop runs, that is once the window has opened; until the user has answered, and until
// the desktop has resumed the keyboard, presses fail. Should the user refuse (or the session fail before it
// hands over a keyboard), or the desktop end the session after, `gaveWay` is called from the event loop with
// which of the two and why, after which the sender is not used again; it may go once the call has returned.
using PortalGaveWayCall = std::function<void(PortalWithdrawn how, const std::string& reason)>;
std::unique_ptr<KeySender> NewPortalSender(PortalGaveWayCall gaveWay);

// Runs `task` at a later step of the event loop that drives the portal's parts (GLib's default context, which
// the toolkit runs): where the portal's sender may go once it has given way.
void AfterPortalLoopStep(std::function<void()> task);

// Whether this build has the portal route.
bool PortalRouteBuilt();

// The version of the desktop portal's RemoteDesktop interface where it offers keyboards, 0 where there is
// no portal, or it offers none.
unsigned PortalRemoteDesktopVersion();

// Whether the udev rule that allows the key device to the seat's user is installed (keydevice_rule.cpp).
bool KeyDeviceRuleInstalled();

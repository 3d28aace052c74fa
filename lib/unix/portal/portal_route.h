// The desktop's RemoteDesktop portal route (GNOME, KDE): whether this build has it, what the desktop offers,
// how its sender is made, and the event loop its parts are driven by.
#pragma once

#include "key_sender.h"

#include <functional>
#include <memory>

// Through the desktop's RemoteDesktop portal and the libei connection it hands over (portal_sender.cpp where
// this build has libei and libportal, portal_absent.cpp elsewhere). The desktop is asked once the event loop
// runs, that is once the window has opened; until the user has answered, and until the desktop has resumed
// the keyboard, presses fail. Should the user refuse (or the session fail before it hands over a keyboard),
// or the desktop end the session after, `gaveWay` is called from the event loop with which of the two and
// why, after which the sender is not used again; it may go once the call has returned.
std::unique_ptr<KeySender> NewPortalSender(SenderGaveWayCall gaveWay);

// Runs `task` at a later step of the event loop that drives the portal's parts (GLib's default context, which
// the toolkit runs): where the portal's sender may go once it has given way.
void AfterPortalLoopStep(std::function<void()> task);

// Whether this build has the portal route.
bool PortalRouteBuilt();

// The version of the desktop portal's RemoteDesktop interface where it offers keyboards, 0 where there is
// no portal, or it offers none.
unsigned PortalRemoteDesktopVersion();

// The session's own keymap, read from the display server with a connection of its own, closed again at once;
// and a watch on it, on a connection that stays open.
#pragma once

#include "xkb_handles.h"

#include <memory>

// The keymap the Wayland compositor hands its clients' keyboards (when WAYLAND_DISPLAY is set), else the
// X server's; null where there is no session to ask.
XkbKeymap SessionKeymap(xkb_context* context);

// The X server's keymap, whose keycodes are the server's own; null without an X display.
XkbKeymap XServerKeymap(xkb_context* context);

// Tells when the session's keymap changes (a person switching layouts during a run): on Wayland the keymaps
// the compositor hands the seat's keyboard, on X11 the X server's XKB notices of a new or changed keymap.
// Where neither can be watched (no display, or it cannot be reached: the trace says why), none is reported.
class SessionKeymapWatch {
  public:
    SessionKeymapWatch();
    ~SessionKeymapWatch();

    // Whether the keymap has changed since the watch began or since the last call. Takes what the display
    // server has sent, without waiting; raises KeyRouteError once its connection is lost.
    bool Changed();

    class Watch;

  private:
    std::unique_ptr<Watch> watch_;
};

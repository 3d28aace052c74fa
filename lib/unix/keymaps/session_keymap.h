// The session's own keymap, read from the display server with a connection of its own, closed again at once.
#pragma once

#include "xkb_handles.h"

// The keymap the Wayland compositor hands its clients' keyboards (when WAYLAND_DISPLAY is set), else the
// X server's; null where there is no session to ask.
XkbKeymap SessionKeymap(xkb_context* context);

// The X server's keymap, whose keycodes are the server's own; null without an X display.
XkbKeymap XServerKeymap(xkb_context* context);

// The keymap in force for this program, read afresh from its sources at each call.
#pragma once

#include "xkb_handles.h"

// XKB_DEFAULT_LAYOUT (with XKB_DEFAULT_VARIANT) when set; else the session's keymap; else the layout of
// /etc/default/keyboard; else "us". A source whose keymap does not compile gives way to the next.
XkbKeymap KeymapInForce(xkb_context* context);

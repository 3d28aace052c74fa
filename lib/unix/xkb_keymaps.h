// libxkbcommon keymaps, owned: compiled from layout names, or the one the session or the system has in force.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string_view>

// XKB keycodes are Linux input event codes plus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

struct XkbContextUnref {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct XkbKeymapUnref {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using XkbContext = std::unique_ptr<xkb_context, XkbContextUnref>;
using XkbKeymap = std::unique_ptr<xkb_keymap, XkbKeymapUnref>;

// A context that ignores the XKB_DEFAULT_* variables, so that names given to it are the names compiled.
XkbContext NewXkbContext();

// Null when the names do not compile.
XkbKeymap KeymapOfLayout(xkb_context* context, std::string_view layout, std::string_view variant);

// XKB_DEFAULT_LAYOUT (with XKB_DEFAULT_VARIANT) when set; else the session's keymap; else the layout of
// /etc/default/keyboard; else "us".
XkbKeymap KeymapInForce(xkb_context* context);

// The keymap the Wayland compositor hands its clients' keyboards, or the X server's; null where there is
// no session to ask (session_keymap.cpp).
XkbKeymap SessionKeymap(xkb_context* context);

// libxkbcommon contexts and keymaps, owned; a keymap compiled from layout names needs no display.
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

// Tells the trace which keymap the keys follow from now on (its layouts' names, or none), and where it came
// from.
void TraceKeymapTaken(xkb_keymap* keymap, std::string_view from);

// A layout list such as "ru,us" with its variants; null when the names do not compile.
XkbKeymap KeymapOfLayout(xkb_context* context, std::string_view layout, std::string_view variant);

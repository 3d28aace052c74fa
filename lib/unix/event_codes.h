// The Linux input event code that gives each virtual key's keysym on a keyboard layout.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct xkb_keymap;

// Indexed by virtual key; 0 where no key gives the keysym.
using EventCodeTable = std::array<uint16_t, 256>;

// For each virtual key: the first key of the keymap whose first level in its first layout gives the
// virtual key's keysym (input event code = XKB keycode - 8); else the key's fixed code, where it has one.
EventCodeTable EventCodesOfKeymap(xkb_keymap* keymap);

// The same for a layout and variant given by name, compiled from the system's keyboard data; no display
// is needed. All zero when the names do not compile.
EventCodeTable EventCodesOfLayout(std::string_view layout, std::string_view variant);

// The same for the keymap in force: XKB_DEFAULT_LAYOUT (with XKB_DEFAULT_VARIANT) when set; else the
// session's own keymap (the Wayland compositor's, or the X server's); else the system's keyboard
// configuration (/etc/default/keyboard); else "us".
EventCodeTable EventCodesInForce();

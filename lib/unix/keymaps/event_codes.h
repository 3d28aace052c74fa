// The Linux input event code that each virtual key presses on a keymap: the uinput route's codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct xkb_keymap;

// Indexed by virtual key; 0 where the virtual key presses nothing.
using EventCodeTable = std::array<uint16_t, 256>;

// For each virtual key: the key of key_places.h's rule (input event code = XKB keycode - 8); where the
// keymap has none, the key's fixed code, where it has one.
EventCodeTable EventCodesOfKeymap(xkb_keymap* keymap);

// The same for a layout list and variants given by name ("ru,us"), compiled from the system's keyboard
// data; no display is needed. All zero when the names do not compile.
EventCodeTable EventCodesOfLayout(std::string_view layout, std::string_view variant);

// The same for the keymap in force now (keymap_in_force.h).
EventCodeTable EventCodesInForce();

// Which key of a keymap a virtual key presses: the one rule of all four Linux key routes.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <array>

// Indexed by virtual key: the XKB keycode of the key it presses, 0 where the keymap has none for it.
using KeyPlaceTable = std::array<xkb_keycode_t, 256>;

// As Windows does with a virtual key, a key place rather than a character, and the receiving window's
// layout decides what it types; no group is ever switched:
// - a letter or digit presses the key that carries that character in the first Latin group of the keymap;
//   where no group is Latin (or the Latin group lacks the digit), the key at its place on a US keyboard;
//   where the keymap has no key of that place either (a keymap of a few typed keys), the key of the rule
//   below;
// - any other key presses the key that carries its keysym in the first group that has one, a key's first
//   level before any key's second (where the keypad's digits are).
KeyPlaceTable KeyPlacesOfKeymap(xkb_keymap* keymap);

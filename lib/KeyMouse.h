// Keyboard routines of the studio's utility library.
#pragma once

#include <cstdint>

// Injects one press and release of a virtual key into the system's keyboard input, wherever the focus is.
// True when both events went out, false when anything failed on the way.
bool PressKey(int16_t Code);

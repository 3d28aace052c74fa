// Facts about Windows virtual keys: the US-keyboard scan code, the natural X keysym and, for keys whose place
// no layout moves, the Linux input event code of each.
#pragma once

#include <cstdint>
#include <string_view>

// Scan code (set 1, without the E0 prefix) that Windows gives a virtual key on a US keyboard; 0 for none.
uint8_t ScanCodeOfVirtualKey(uint32_t virtualKey);

// Name of the X keysym that a virtual key stands for ("Return", "F13", "KP_5", "a"); empty when X has none.
std::string_view KeysymNameOfVirtualKey(uint32_t virtualKey);

// Linux input event code of a key that has the same code on every layout (F13-F24, media keys, modifiers,
// the keypad); 0 for the others, whose code depends on the layout.
uint16_t FixedEventCodeOfVirtualKey(uint32_t virtualKey);

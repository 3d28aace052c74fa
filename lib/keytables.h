// Facts about Windows virtual keys: the US-keyboard scan code and the natural X keysym of each.
#pragma once

#include <cstdint>
#include <string_view>

// Scan code (set 1, without the E0 prefix) that Windows gives a virtual key on a US keyboard; 0 for none.
uint8_t ScanCodeOfVirtualKey(uint32_t virtualKey);

// Name of the X keysym that a virtual key stands for ("Return", "F13", "KP_5", "a"); empty when X has none.
std::string_view KeysymNameOfVirtualKey(uint32_t virtualKey);

// The rules of the timed key-press cycle: when a tick fires, and which key an entry names.
#pragma once

#include <cstdint>
#include <string_view>

// Whether tick number ticks is a whole multiple of the interval; a negative interval acts as its absolute
// value. Raises EDivByZero ("Division by zero") for an interval of 0.
bool IsFiringTick(int32_t ticks, int32_t interval);

// The virtual-key code of a key entry "label = code; tail": the text between the first "=" and the next ";",
// trimmed and converted. Raises EConvertError naming the trimmed field when it is not a valid integer.
int32_t KeyCodeOfEntry(std::u16string_view entry);

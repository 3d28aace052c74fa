// The firing test and the key-entry conversion of the timed key-press cycle.
#include "key_cycle.h"

#include "SysUtils.h"
#include "orustr.h"

#include <string>

bool IsFiringTick(int32_t ticks, int32_t interval) {
    if (interval == 0) throw EDivByZero(u"Division by zero");
    // In 64 bits, so that the lowest count divided by -1 is defined.
    return static_cast<int64_t>(ticks) % static_cast<int64_t>(interval) == 0;
}

int32_t KeyCodeOfEntry(std::u16string_view entry) {
    std::u16string between, rest;
    ExtractBetween(entry, u"=", u";", between, rest);
    return StrToInt(Trim(between));
}

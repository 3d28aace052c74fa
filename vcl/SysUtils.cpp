// Trimming and strict integer conversion.
#include "SysUtils.h"

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Length of the hexadecimal prefix at the start of text, or 0 when there is none.
size_t HexPrefixLength(std::u16string_view text) {
    if (text.starts_with(u"0x") || text.starts_with(u"0X")) return 2;
    if (text.starts_with(u'$') || text.starts_with(u'x') || text.starts_with(u'X')) return 1;
    return 0;
}

} // namespace

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ')
        text.remove_suffix(1);
    return text;
}

bool TryStrToInt(std::u16string_view text, int32_t& value) {
    bool negative = false;
    if (text.starts_with(u'+') || text.starts_with(u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    uint64_t magnitude = 0;
    if (const size_t prefix = HexPrefixLength(text); prefix != 0) {
        text.remove_prefix(prefix);
        if (text.empty()) return false;
        for (char16_t c : text) {
            const int digit = HexDigit(c);
            if (digit < 0) return false;
            magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
            if (magnitude > 0xFFFFFFFFu) return false;
        }
        // Two's complement, then the sign negates the 32-bit value.
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (text.empty()) return false;
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (char16_t c : text) {
        if (!IsDigit(c)) return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - u'0');
        if (magnitude > limit) return false;
    }
    value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToInt(std::u16string_view text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(u"''" + std::u16string(text) + u"'' is not a valid integer value");
    return value;
}

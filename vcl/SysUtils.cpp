// Trimming, strict integer conversion and UTF conversion.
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

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > text.size()) break;
        uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// libFuzzer target: KeyCodeOfEntry must agree with a separately written model of the key-entry grammar.
#include "SysUtils.h"
#include "key_cycle.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Bytes map to the same code unit so that seeds and the dictionary stay readable ASCII; 0xFF escapes the
// next two bytes (little-endian) as any UTF-16 code unit, which reaches fullwidth digits and surrogates.
std::u16string Decode(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        } else {
            text += static_cast<char16_t>(data[i]);
        }
    }
    return text;
}

std::u16string CodeField(const std::u16string& entry) {
    size_t open = std::u16string::npos;
    for (size_t i = 0; i < entry.size(); ++i)
        if (entry[i] == u'=') {
            open = i;
            break;
        }
    if (open == std::u16string::npos) return {};
    for (size_t i = open + 1; i < entry.size(); ++i)
        if (entry[i] == u';') return entry.substr(open + 1, i - open - 1);
    return {};
}

std::u16string TrimControls(const std::u16string& field) {
    size_t first = 0, last = field.size();
    while (first < last && field[first] <= 32)
        ++first;
    while (last > first && field[last - 1] <= 32)
        --last;
    return field.substr(first, last - first);
}

int DigitValue(char16_t c, int base) {
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    return v < base ? v : -1;
}

// Checks the magnitude by its significant digit count before summing, so it shares no overflow logic with
// the library's digit-by-digit limit test.
std::optional<uint64_t> Magnitude(const std::u16string& digits, int base, size_t maxSignificant) {
    if (digits.empty()) return std::nullopt;
    for (char16_t c : digits)
        if (DigitValue(c, base) < 0) return std::nullopt;
    size_t start = 0;
    while (start < digits.size() && digits[start] == u'0')
        ++start;
    if (digits.size() - start > maxSignificant) return std::nullopt;
    uint64_t sum = 0;
    for (size_t i = start; i < digits.size(); ++i)
        sum = sum * base + DigitValue(digits[i], base);
    return sum;
}

std::optional<int32_t> ModelValue(std::u16string text) {
    bool minus = false;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        minus = text[0] == u'-';
        text.erase(0, 1);
    }
    size_t prefix = 0;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        prefix = 2;
    else if (!text.empty() && (text[0] == u'$' || text[0] == u'x' || text[0] == u'X'))
        prefix = 1;
    if (prefix != 0) {
        const auto bits = Magnitude(text.substr(prefix), 16, 8);
        if (!bits) return std::nullopt;
        const int64_t asSigned = *bits >= 0x80000000u ? static_cast<int64_t>(*bits) - 0x100000000 : *bits;
        if (!minus) return static_cast<int32_t>(asSigned);
        // Negating INT32_MIN wraps back to itself in 32 bits.
        return asSigned == INT32_MIN ? INT32_MIN : static_cast<int32_t>(-asSigned);
    }
    const auto magnitude = Magnitude(text, 10, 10);
    if (!magnitude) return std::nullopt;
    const int64_t value = minus ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Printed as escaped code units, so that the report leans on none of the library's text routines.
void Print(const char* label, const std::u16string& text) {
    std::fprintf(stderr, "%s: \"", label);
    for (char16_t c : text)
        if (c >= 32 && c < 127 && c != u'\\' && c != u'"')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\u%04X", static_cast<unsigned>(c));
    std::fprintf(stderr, "\"\n");
}

[[noreturn]] void Fail(const char* what, const std::u16string& entry) {
    std::fprintf(stderr, "key entry mismatch: %s\n", what);
    Print("entry", entry);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string entry = Decode(data, size);
    const std::u16string field = TrimControls(CodeField(entry));
    const std::optional<int32_t> expected = ModelValue(field);
    try {
        const int32_t got = KeyCodeOfEntry(entry);
        if (!expected) Fail("accepted an invalid code field", entry);
        if (got != *expected) {
            std::fprintf(stderr, "expected %d, got %d\n", *expected, got);
            Fail("wrong value", entry);
        }
    } catch (const EConvertError& e) {
        if (expected) Fail("rejected a valid code field", entry);
        if (e.Message() != u"''" + field + u"'' is not a valid integer value") {
            Print("message", e.Message());
            Fail("wrong error message", entry);
        }
    } catch (...) {
        Fail("raised something other than EConvertError", entry);
    }
    return 0;
}

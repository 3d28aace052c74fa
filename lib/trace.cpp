// The trace's sink: standard error where TIMEDKEY_TRACE=1, otherwise none.
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Lines pass through one function object, built on the first call here, so it exists however early
// it is needed. It starts empty, which Tracing reads as off and Trace as a line to drop, until
// TraceTo replaces it.
std::function<void(std::string_view)>& Sink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

void ToStandardError(std::string_view line) {
    std::string text = "timedkey: ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void StartTraceFromEnvironment() {
    const char* value = std::getenv("TIMEDKEY_TRACE");
    if (value && std::string_view(value) == "1") TraceTo(ToStandardError);
}

void TraceTo(std::function<void(std::string_view line)> sink) {
    Sink() = std::move(sink);
}

bool Tracing() {
    return static_cast<bool>(Sink());
}

void Trace(std::string_view line) {
    if (Tracing()) Sink()(line);
}

// Digits come lowest first, so each goes in front of the rest. The loop runs once even for zero: 0
// gives "0x00", 0x1F5 gives "0x1F5".
std::string TraceHex(uint32_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    return "0x" + digits;
}

// KWin's version, read from its support information: the releases that ask before XTest keys.
#include "xtest_prompt.h"

#include <charconv>
#include <string_view>

namespace {

// The first KWin that asks: 6.7.
constexpr unsigned kMajor = 6, kMinor = 7;

// The number at the start of `text`, which is moved past it; nothing where there is none.
bool TakeNumber(std::string_view& text, unsigned& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(end - text.data());
    return true;
}

} // namespace

bool KwinAsksBeforeXTest(std::string_view supportInformation) {
    constexpr std::string_view kVersion = "KWin version: ";
    const size_t at = supportInformation.find(kVersion);
    if (at == std::string_view::npos) return false;
    std::string_view text = supportInformation.substr(at + kVersion.size());
    unsigned major = 0, minor = 0;
    if (!TakeNumber(text, major)) return false;
    if (text.empty() || text.front() != '.') return major > kMajor;
    text.remove_prefix(1);
    if (!TakeNumber(text, minor)) return false;
    return major > kMajor || (major == kMajor && minor >= kMinor);
}

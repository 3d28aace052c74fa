// Reads the layout names out of the system's keyboard configuration file.
#include "keyboard_defaults.h"

namespace {

// Picks two assignments out of shell-style text, line by line, without running any shell. Values
// pass through here to lose trailing blanks and then one matching pair of quotes; a later
// assignment replaces an earlier one.
std::string_view Unquoted(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    // The length check keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

KeyboardLayoutNames ParseKeyboardDefaults(std::string_view text) {
    KeyboardLayoutNames names;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        if (key == "XKBLAYOUT") names.layout = Unquoted(line.substr(equals + 1));
        if (key == "XKBVARIANT") names.variant = Unquoted(line.substr(equals + 1));
    }
    return names;
}

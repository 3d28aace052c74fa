// The system's keyboard configuration file (/etc/default/keyboard): shell assignments such as XKBLAYOUT="fr".
#pragma once

#include <string>
#include <string_view>

struct KeyboardLayoutNames {
    std::string layout;
    std::string variant;
    bool operator==(const KeyboardLayoutNames&) const = default;
};

// XKBLAYOUT and XKBVARIANT of the file's text; empty where the file does not set them.
KeyboardLayoutNames ParseKeyboardDefaults(std::string_view text);

// Skins: the colours a skin gives the form and its controls, read from the skin's own text format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Colours are 0xRRGGBB.
struct Skin {
    std::string name;
    uint32_t face = 0xF0F0F0;
    uint32_t text = 0x000000;
    uint32_t buttonTop = 0xFFFFFF;
    uint32_t buttonBottom = 0xDDDDDD;
    uint32_t buttonBorder = 0x808080;
    uint32_t buttonText = 0x000000;
    uint32_t buttonFocus = 0x000000;
    uint32_t editBackground = 0xFFFFFF;
    uint32_t editBorder = 0x808080;
};

// Parses "key = #RRGGBB" lines ("#" at the start of a line begins a comment). Returns nothing when a line
// is malformed or a key unknown, so that a damaged skin is refused whole rather than half applied.
std::optional<Skin> ParseSkin(std::string_view text);

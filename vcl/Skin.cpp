// The skin text format.
#include "Skin.h"

#include <charconv>

namespace {

std::string_view Strip(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<uint32_t> ParseColour(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

uint32_t* ColourSlot(Skin& skin, std::string_view key) {
    if (key == "face") return &skin.face;
    if (key == "text") return &skin.text;
    if (key == "button.top") return &skin.buttonTop;
    if (key == "button.bottom") return &skin.buttonBottom;
    if (key == "button.border") return &skin.buttonBorder;
    if (key == "button.text") return &skin.buttonText;
    if (key == "button.focus") return &skin.buttonFocus;
    if (key == "edit.background") return &skin.editBackground;
    if (key == "edit.border") return &skin.editBorder;
    return nullptr;
}

} // namespace

std::optional<Skin> ParseSkin(std::string_view text) {
    Skin skin;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Strip(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = Strip(line.substr(0, equals)), value = Strip(line.substr(equals + 1));
        if (key == "name") {
            skin.name = value;
            continue;
        }
        uint32_t* slot = ColourSlot(skin, key);
        const auto colour = ParseColour(value);
        if (!slot || !colour) return std::nullopt;
        *slot = *colour;
    }
    return skin;
}

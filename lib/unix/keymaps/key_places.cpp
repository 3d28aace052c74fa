// The rule of key_places.h, over the keysyms that each group of the keymap puts on each key.
#include "key_places.h"

#include "keytables.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Letters and digits by their place on a US keyboard, as rows of XKB key names: row "AB" holds AB01 "Z",
// AB02 "X" and so on. The same places as the virtual keys' US scan codes.
struct KeyRow {
    std::string_view row;
    std::string_view keys;
};
constexpr KeyRow kUsRows[] = {
    {"AE", "1234567890"}, {"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"}, {"AB", "ZXCVBNM"}};

// For each group, each keysym's first key; a key's first level is found before any key's second level.
using GroupKeys = std::vector<std::map<xkb_keysym_t, xkb_keycode_t>>;

GroupKeys KeysOfGroups(xkb_keymap* keymap) {
    GroupKeys groups(xkb_keymap_num_layouts(keymap));
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap), last = xkb_keymap_max_keycode(keymap);
    for (xkb_level_index_t level = 0; level < 2; ++level)
        for (xkb_keycode_t keycode = first; keycode <= last; ++keycode)
            for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts_for_key(keymap, keycode);
                 ++group) {
                const xkb_keysym_t* symbols = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, group, level, &symbols);
                for (int i = 0; i < count; ++i)
                    groups[group].emplace(symbols[i], keycode);
            }
    return groups;
}

bool IsLatin(const std::map<xkb_keysym_t, xkb_keycode_t>& keys) {
    for (xkb_keysym_t letter = XKB_KEY_a; letter <= XKB_KEY_z; ++letter)
        if (!keys.contains(letter)) return false;
    return true;
}

std::optional<char> LetterOrDigit(uint32_t virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return static_cast<char>(virtualKey);
    return std::nullopt;
}

xkb_keycode_t UsPlace(xkb_keymap* keymap, char character) {
    for (const KeyRow& row : kUsRows)
        if (const size_t at = row.keys.find(character); at != std::string_view::npos) {
            const std::string name = std::string(row.row) + (at < 9 ? "0" : "") + std::to_string(at + 1);
            const xkb_keycode_t keycode = xkb_keymap_key_by_name(keymap, name.c_str());
            return keycode == XKB_KEYCODE_INVALID ? 0 : keycode;
        }
    return 0;
}

xkb_keycode_t KeyOf(const std::map<xkb_keysym_t, xkb_keycode_t>& keys, xkb_keysym_t keysym) {
    const auto it = keys.find(keysym);
    return it == keys.end() ? 0 : it->second;
}

xkb_keycode_t FirstKeyOf(const GroupKeys& groups, xkb_keysym_t keysym) {
    for (const auto& group : groups)
        if (const xkb_keycode_t keycode = KeyOf(group, keysym)) return keycode;
    return 0;
}

} // namespace

KeyPlaceTable KeyPlacesOfKeymap(xkb_keymap* keymap) {
    KeyPlaceTable places{};
    const GroupKeys groups = KeysOfGroups(keymap);
    const std::map<xkb_keysym_t, xkb_keycode_t>* latin = nullptr;
    for (const auto& group : groups)
        if (!latin && IsLatin(group)) latin = &group;
    for (uint32_t virtualKey = 0; virtualKey < places.size(); ++virtualKey) {
        if (const std::optional<char> character = LetterOrDigit(virtualKey)) {
            // Lower case: the keysym of a letter key's first level.
            const xkb_keysym_t keysym = xkb_keysym_to_lower(static_cast<xkb_keysym_t>(*character));
            const xkb_keycode_t carrier = latin ? KeyOf(*latin, keysym) : 0;
            const xkb_keycode_t usPlace = carrier != 0 ? carrier : UsPlace(keymap, *character);
            places[virtualKey] = usPlace != 0 ? usPlace : FirstKeyOf(groups, keysym);
            continue;
        }
        const std::string name(KeysymNameOfVirtualKey(virtualKey));
        if (name.empty()) continue;
        const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (keysym != XKB_KEY_NoSymbol) places[virtualKey] = FirstKeyOf(groups, keysym);
    }
    return places;
}

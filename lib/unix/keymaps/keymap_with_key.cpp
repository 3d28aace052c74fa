// A keymap with one key added where it has none for a virtual key, as text that libxkbcommon compiles.
#include "keymap_with_key.h"

#include "keytables.h"
#include "key_places.h"
#include "key_route_error.h"
#include "xkb_handles.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The highest keycode an X client (through Xwayland) can take, and the lowest that is a key: XKB keycode 8 is
// input event code 0, which no key has.
constexpr xkb_keycode_t kLowestKeycode = kEvdevOffset + 1, kHighestKeycode = 255;

XkbKeymap Compiled(xkb_context* context, const std::string& text) {
    return XkbKeymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::string TextOf(xkb_keymap* keymap) {
    const std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), free);
    if (!text) throw KeyRouteError("the keymap cannot be written out");
    return text.get();
}

bool CarriesNothing(xkb_keymap* keymap, xkb_keycode_t keycode) {
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts_for_key(keymap, keycode); ++group)
        for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, keycode, group);
             ++level) {
            const xkb_keysym_t* symbols = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, group, level, &symbols) > 0) return false;
        }
    return true;
}

// Whether the key's first level of the first group is the keysym alone.
bool Carries(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_keysym_t keysym) {
    const xkb_keysym_t* symbols = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols) == 1 && symbols[0] == keysym;
}

// A spare keycode and the name its key goes by: its own where the keymap names it, else one of ours that
// names no other key. XKB names keys with up to four characters.
struct Spare {
    xkb_keycode_t keycode = 0;
    std::string name;
    bool named = false;
};

std::optional<Spare> SpareAt(xkb_keymap* keymap, xkb_keycode_t keycode) {
    if (keycode < kLowestKeycode || keycode > kHighestKeycode || !CarriesNothing(keymap, keycode))
        return std::nullopt;
    if (const char* own = xkb_keymap_key_get_name(keymap, keycode)) return Spare{keycode, own, true};
    char name[8];
    std::snprintf(name, sizeof name, "T%03u", keycode);
    if (xkb_keymap_key_by_name(keymap, name) != XKB_KEYCODE_INVALID) return std::nullopt;
    return Spare{keycode, name, false};
}

// The keycode of the virtual key on a US keyboard: its fixed code's, else its place in the US layout.
xkb_keycode_t UsKeycode(xkb_context* context, uint8_t virtualKey) {
    if (const uint16_t fixed = FixedEventCodeOfVirtualKey(virtualKey)) return fixed + kEvdevOffset;
    const XkbKeymap us = KeymapOfLayout(context, "us", "");
    return us ? KeyPlacesOfKeymap(us.get())[virtualKey] : 0;
}

Spare SpareFor(xkb_context* context, xkb_keymap* keymap, uint8_t virtualKey) {
    if (const auto usPlace = SpareAt(keymap, UsKeycode(context, virtualKey))) return *usPlace;
    for (xkb_keycode_t keycode = kHighestKeycode; keycode >= kLowestKeycode; --keycode)
        if (const auto spare = SpareAt(keymap, keycode)) return *spare;
    throw KeyRouteError("the keymap has no spare keycode for the key");
}

// Inserts `line` at the start of the line that closes the section named `section`: libxkbcommon writes a
// section's closing "};" at the start of a line, and everything inside it indented.
void InsertIntoSection(std::string& text, std::string_view section, const std::string& line) {
    const size_t start = text.find(section);
    const size_t end = start == std::string::npos ? start : text.find("\n};", start);
    if (end == std::string::npos)
        throw KeyRouteError("the keymap's text has no section " + std::string(section));
    text.insert(end + 1, line);
}

KeyOnKeymap WithKeyAdded(xkb_context* context, xkb_keymap* keymap, uint8_t virtualKey, xkb_keysym_t keysym) {
    const Spare spare = SpareFor(context, keymap, virtualKey);
    std::string text = TextOf(keymap);
    if (!spare.named)
        InsertIntoSection(text, "xkb_keycodes",
                          "\t<" + spare.name + "> = " + std::to_string(spare.keycode) + ";\n");
    // The keysym by its number: some names ("3270_Attn") are not words of the keymap language.
    char symbol[16];
    std::snprintf(symbol, sizeof symbol, "0x%x", keysym);
    InsertIntoSection(text, "xkb_symbols", "\tkey <" + spare.name + "> { [ " + symbol + " ] };\n");
    const XkbKeymap added = Compiled(context, text);
    if (!added || !Carries(added.get(), spare.keycode, keysym))
        throw KeyRouteError("the keymap with the key added does not compile");
    // Written out as libxkbcommon writes it, which is how the compositor hands it back to its clients; which
    // must read it back: libxkbcommon writes some keysyms by names that it cannot read ("3270_Attn").
    std::string written = TextOf(added.get());
    const XkbKeymap readBack = Compiled(context, written);
    if (!readBack || !Carries(readBack.get(), spare.keycode, keysym))
        throw KeyRouteError("the key's keysym cannot be written into a keymap");
    return {std::move(written), static_cast<uint16_t>(spare.keycode - kEvdevOffset)};
}

} // namespace

KeyOnKeymap KeymapWithKey(xkb_context* context, const std::string& keymap, uint8_t virtualKey) {
    const XkbKeymap compiled = context ? Compiled(context, keymap) : nullptr;
    if (!compiled) throw KeyRouteError("the keymap does not compile");
    if (const xkb_keycode_t place = KeyPlacesOfKeymap(compiled.get())[virtualKey]; place > kEvdevOffset)
        return {keymap, static_cast<uint16_t>(place - kEvdevOffset)};
    // A key whose place no layout moves types what the keymap puts at its place, as the key itself would.
    const uint16_t fixed = FixedEventCodeOfVirtualKey(virtualKey);
    if (fixed != 0 && !CarriesNothing(compiled.get(), fixed + kEvdevOffset)) return {keymap, fixed};
    const std::string name(KeysymNameOfVirtualKey(virtualKey));
    const xkb_keysym_t keysym =
        name.empty() ? XKB_KEY_NoSymbol : xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol)
        throw KeyRouteError("the virtual key has no key on this keyboard layout");
    return WithKeyAdded(context, compiled.get(), virtualKey, keysym);
}

SeatKeymapKeys::SeatKeymapKeys(std::function<std::string()> keymapInForce)
    : keymapInForce_(std::move(keymapInForce)) {}

const std::string& SeatKeymapKeys::Keymap(const std::string& seatKeymap) {
    if (seatKeymap_ != seatKeymap) {
        keys_.clear();
        keymap_ = seatKeymap.empty() ? keymapInForce_() : seatKeymap;
        seatKeymap_ = seatKeymap;
    }
    return keymap_;
}

const KeyOnKeymap& SeatKeymapKeys::For(const std::string& seatKeymap, uint8_t virtualKey) {
    Keymap(seatKeymap);
    if (const auto found = keys_.find(virtualKey); found != keys_.end()) return found->second;
    const XkbContext context = NewXkbContext();
    return keys_.emplace(virtualKey, KeymapWithKey(context.get(), keymap_, virtualKey)).first->second;
}

void SeatKeymapKeys::Forget() {
    seatKeymap_.reset();
    keys_.clear();
}

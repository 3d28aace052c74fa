// Virtual key to input event code through libxkbcommon: the keysym table says which character a virtual
// key stands for, the keymap says which key position gives it.
#include "event_codes.h"

#include "../keytables.h"
#include "xkb_keymaps.h"

#include <string>

namespace {

// Searches a keymap for each virtual key's keysym and collects the results in a table of 256
// codes. EventCodesOfLayout and EventCodesInForce differ only in where their keymap comes from;
// both hand it to EventCodesOfKeymap, which calls this search and treats its 0 as not found.
uint16_t EventCodeOfKeysym(xkb_keymap* keymap, xkb_keysym_t keysym) {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
        const xkb_keysym_t* symbols = nullptr;
        // Only the first level of the first layout is read, so a keysym that needs Shift or a
        // second layout is not found here. Keycodes rise, so the lowest match wins: keycode 38
        // gives code 30.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols);
        for (int i = 0; i < count; ++i)
            if (symbols[i] == keysym && keycode > kEvdevOffset)
                return static_cast<uint16_t>(keycode - kEvdevOffset);
    }
    return 0;
}

} // namespace

EventCodeTable EventCodesOfKeymap(xkb_keymap* keymap) {
    EventCodeTable codes{};
    for (uint32_t virtualKey = 0; virtualKey < codes.size(); ++virtualKey) {
        const std::string name(KeysymNameOfVirtualKey(virtualKey));
        const xkb_keysym_t keysym =
            name.empty() ? XKB_KEY_NoSymbol : xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        const uint16_t code = keysym == XKB_KEY_NoSymbol ? 0 : EventCodeOfKeysym(keymap, keysym);
        codes[virtualKey] = code != 0 ? code : FixedEventCodeOfVirtualKey(virtualKey);
    }
    return codes;
}

EventCodeTable EventCodesOfLayout(std::string_view layout, std::string_view variant) {
    const XkbContext context = NewXkbContext();
    const XkbKeymap keymap = KeymapOfLayout(context.get(), layout, variant);
    // A null keymap gives a table of zeros, without even the fixed codes.
    return keymap ? EventCodesOfKeymap(keymap.get()) : EventCodeTable{};
}

EventCodeTable EventCodesInForce() {
    const XkbContext context = NewXkbContext();
    const XkbKeymap keymap = KeymapInForce(context.get());
    return keymap ? EventCodesOfKeymap(keymap.get()) : EventCodeTable{};
}

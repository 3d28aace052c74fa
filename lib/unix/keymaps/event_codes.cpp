// Virtual key to input event code: the key place that the keymap gives, else the key's fixed code.
#include "event_codes.h"

#include "key_places.h"
#include "keymap_in_force.h"
#include "keytables.h"

// Converts the keycodes from KeyPlacesOfKeymap to input event codes by taking off the offset of 8,
// so that 38 becomes 30. A place not above the offset, 0 included, has no code to give and the
// fixed code is used instead. The other two functions obtain a keymap and pass it here.
EventCodeTable EventCodesOfKeymap(xkb_keymap* keymap) {
    const KeyPlaceTable places = KeyPlacesOfKeymap(keymap);
    EventCodeTable codes{};
    for (uint32_t virtualKey = 0; virtualKey < codes.size(); ++virtualKey)
        codes[virtualKey] = places[virtualKey] > kEvdevOffset
                                ? static_cast<uint16_t>(places[virtualKey] - kEvdevOffset)
                                : FixedEventCodeOfVirtualKey(virtualKey);
    return codes;
}

EventCodeTable EventCodesOfLayout(std::string_view layout, std::string_view variant) {
    const XkbContext context = NewXkbContext();
    const XkbKeymap keymap = KeymapOfLayout(context.get(), layout, variant);
    // Without a keymap the fixed codes are left out too.
    return keymap ? EventCodesOfKeymap(keymap.get()) : EventCodeTable{};
}

EventCodeTable EventCodesInForce() {
    const XkbContext context = NewXkbContext();
    const XkbKeymap keymap = KeymapInForce(context.get());
    return keymap ? EventCodesOfKeymap(keymap.get()) : EventCodeTable{};
}

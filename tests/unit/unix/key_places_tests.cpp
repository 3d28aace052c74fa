// The key each virtual key presses on the two Linux routes, per keymap, against the keys the layouts' own
// data name; the keymaps are compiled from layout names with libxkbcommon, no display.
#include "event_codes.h"
#include "key_places.h"
#include "xkb_handles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr std::array<uint32_t, 7> kVirtualKeys = {'A', 'Z', 'M', '1', 0x74 /* F5 */, 0x0D /* Return */,
                                                  0x65 /* numpad 5 */};

struct KeymapCase {
    std::string_view layout;
    // The XKB name of the key each of kVirtualKeys presses.
    std::array<std::string_view, kVirtualKeys.size()> keys;
    // What the Z and 1 keys type while the first layout is active: what a receiving window gets.
    std::string_view zTypes, oneTypes;
};

// Letters and digits take the keys that carry them in the first Latin layout (AZERTY, QWERTZ); where no
// layout is Latin, their places on a US keyboard. The others keep their places everywhere. With two Latin
// layouts the first decides: Z is the German Z key (the US Y) under "de,us", the US Z key under "us,de".
constexpr KeymapCase kCases[] = {
    {"us", {"AC01", "AB01", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "z", "1"},
    {"fr", {"AD01", "AD02", "AC10", "AE01", "FK05", "RTRN", "KP5"}, "z", "ampersand"},
    {"de", {"AC01", "AD06", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "z", "1"},
    {"ru", {"AC01", "AB01", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "Cyrillic_ya", "1"},
    {"gr", {"AC01", "AB01", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "Greek_zeta", "1"},
    {"ru,us", {"AC01", "AB01", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "Cyrillic_ya", "1"},
    {"us,ru", {"AC01", "AB01", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "z", "1"},
    {"fr,ru", {"AD01", "AD02", "AC10", "AE01", "FK05", "RTRN", "KP5"}, "z", "ampersand"},
    {"ru,fr", {"AD01", "AD02", "AC10", "AE01", "FK05", "RTRN", "KP5"}, "Cyrillic_tse", "1"},
    {"de,us", {"AC01", "AD06", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "z", "1"},
    {"us,de", {"AC01", "AB01", "AB07", "AE01", "FK05", "RTRN", "KP5"}, "z", "1"},
    {"fr,us", {"AD01", "AD02", "AC10", "AE01", "FK05", "RTRN", "KP5"}, "z", "ampersand"},
};

std::string FirstLevelKeysym(xkb_keymap* keymap, xkb_keycode_t keycode) {
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &symbols) < 1) return "";
    char name[64];
    xkb_keysym_get_name(symbols[0], name, sizeof name);
    return name;
}

TEST(KeyPlaces, EachKeymapPressesTheKeysItsLayoutsName) {
    const XkbContext context = NewXkbContext();
    for (const KeymapCase& c : kCases) {
        SCOPED_TRACE(c.layout);
        const XkbKeymap keymap = KeymapOfLayout(context.get(), c.layout, "");
        ASSERT_TRUE(keymap);
        const KeyPlaceTable places = KeyPlacesOfKeymap(keymap.get());  // XTest: X keycodes
        const EventCodeTable codes = EventCodesOfKeymap(keymap.get()); // uinput: input event codes
        for (size_t i = 0; i < kVirtualKeys.size(); ++i) {
            const xkb_keycode_t named = xkb_keymap_key_by_name(keymap.get(), std::string(c.keys[i]).c_str());
            ASSERT_NE(named, XKB_KEYCODE_INVALID) << c.keys[i];
            EXPECT_EQ(places[kVirtualKeys[i]], named)
                << "virtual key " << kVirtualKeys[i] << ", " << c.keys[i];
            EXPECT_EQ(codes[kVirtualKeys[i]], named - kEvdevOffset) << "virtual key " << kVirtualKeys[i];
        }
        EXPECT_EQ(FirstLevelKeysym(keymap.get(), places['Z']), c.zTypes);
        EXPECT_EQ(FirstLevelKeysym(keymap.get(), places['1']), c.oneTypes);
    }
}

} // namespace

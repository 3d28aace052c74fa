// Layout-aware input event codes: keymaps compiled from layout names with libxkbcommon, no display.
#include "event_codes.h"
#include "keytables.h"

#include <gtest/gtest.h>

namespace {

// Codes of linux/input-event-codes.h.
constexpr uint16_t KEY_Q = 16, KEY_W = 17, KEY_Y = 21, KEY_A = 30, KEY_Z = 44, KEY_M = 50, KEY_SEMICOLON = 39,
                   KEY_1 = 2, KEY_ENTER = 28, KEY_F5 = 63, KEY_F13 = 183, KEY_F24 = 194, KEY_KP5 = 76,
                   KEY_VOLUMEUP = 115, KEY_RIGHTALT = 100;

struct LayoutCase {
    std::string_view layout;
    uint32_t virtualKey;
    uint16_t code;
};

TEST(EventCodes, LettersFollowTheLayoutOtherKeysStayInPlace) {
    const LayoutCase cases[] = {
        {"us", 'Z', KEY_Z},
        {"fr", 'Z', KEY_W},
        {"de", 'Z', KEY_Y},
        {"us", 'Y', KEY_Y},
        {"de", 'Y', KEY_Z},
        {"us", 'A', KEY_A},
        {"fr", 'A', KEY_Q},
        {"fr", 'Q', KEY_A},
        {"fr", 'M', KEY_SEMICOLON},
        {"us", 'M', KEY_M},
        {"fr", 'W', KEY_Z},
        // Keys no layout moves, found in the keymap or taken from the fixed codes.
        {"us", 0x74, KEY_F5},
        {"fr", 0x74, KEY_F5},
        {"de", 0x74, KEY_F5},
        {"us", 0x0D, KEY_ENTER},
        {"de", 0x0D, KEY_ENTER},
        {"fr", 0x65, KEY_KP5},
        {"us", 0x7C, KEY_F13},
        {"fr", 0x87, KEY_F24},
        {"de", 0xAF, KEY_VOLUMEUP},
        {"us", '1', KEY_1},
        {"fr", '1', KEY_1},
        {"de", 0xA5, KEY_RIGHTALT},
        // No key and no fixed code: the press fails.
        {"us", 0x00, 0},
        {"us", 0x01, 0},
        {"fr", 0xFA, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventCodesOfLayout(c.layout, "")[c.virtualKey], c.code) << c.layout << " " << c.virtualKey;
}

TEST(EventCodes, AVariantIsHonoured) {
    // Dvorak puts ";" where QWERTY has "z", and "z" where QWERTY has "/".
    const EventCodeTable dvorak = EventCodesOfLayout("us", "dvorak");
    EXPECT_EQ(dvorak['Z'], 53); // KEY_SLASH
    EXPECT_EQ(dvorak[0x74], KEY_F5);
}

TEST(EventCodes, AnUnknownLayoutGivesNoCodes) {
    const EventCodeTable none = EventCodesOfLayout("no-such-layout", "");
    for (uint16_t code : none)
        EXPECT_EQ(code, 0);
}

TEST(EventCodes, LettersDigitsAndKeysWithAFixedCodeHaveACodeOnEachLayout) {
    // Russian, Greek, Hebrew and Arabic first: no Latin layout, or a Latin one only later.
    for (std::string_view layout : {"us", "fr", "de", "ru", "gr", "il", "ara", "ru,us"}) {
        const EventCodeTable codes = EventCodesOfLayout(layout, "");
        for (uint32_t virtualKey = 0; virtualKey < 256; ++virtualKey) {
            if (FixedEventCodeOfVirtualKey(virtualKey) == 0) continue;
            EXPECT_NE(codes[virtualKey], 0) << layout << " " << virtualKey;
        }
        for (uint32_t letter = 'A'; letter <= 'Z'; ++letter)
            EXPECT_NE(codes[letter], 0) << layout << " " << char(letter);
        for (uint32_t digit = '0'; digit <= '9'; ++digit)
            EXPECT_NE(codes[digit], 0) << layout << " " << char(digit);
    }
}

} // namespace

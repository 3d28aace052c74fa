// The keymap the virtual keyboard uploads for a press: a seat keymap that lacks the key gets it added and
// keeps every key of its own; one that has it goes out unchanged; with none, the keymap in force. Keymaps are
// compiled with libxkbcommon, no display.
#include "keymap_with_key.h"
#include "keytables.h"
#include "xkb_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Codes of linux/input-event-codes.h.
constexpr uint16_t KEY_Q = 16, KEY_W = 17, KEY_ENTER = 28, KEY_F5 = 63, KEY_F13 = 183;
constexpr uint8_t VK_CLEAR = 0x0C, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_F5 = 0x74, VK_F13 = 0x7C;

// As a program that types a few keys uploads it (wtype): only those keys, at places of its own.
constexpr char kTypedKeysKeymap[] = R"xkb(xkb_keymap {
xkb_keycodes "(unnamed)" {
	minimum = 8;
	maximum = 255;
	<K1> = 9;
	<K2> = 10;
	<K3> = 11;
	<K4> = 12;
};
xkb_types "(unnamed)" { include "complete" };
xkb_compatibility "(unnamed)" { include "complete" };
xkb_symbols "(unnamed)" {
	key <K1> { [ a ] };
	key <K2> { [ b ] };
	key <K3> { [ Tab ] };
	key <K4> { [ space ] };
};
};
)xkb";

std::string TextOf(xkb_keymap* keymap) {
    const std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), free);
    return text.get();
}

std::string LayoutText(const char* layout) {
    const XkbContext context = NewXkbContext();
    const XkbKeymap keymap = KeymapOfLayout(context.get(), layout, "");
    return keymap ? TextOf(keymap.get()) : "";
}

XkbKeymap Compiled(xkb_context* context, const std::string& text) {
    return XkbKeymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// What each key carries: its keysyms group by group, level by level (0 between levels and groups).
std::map<xkb_keycode_t, std::vector<xkb_keysym_t>> KeysOf(xkb_keymap* keymap) {
    std::map<xkb_keycode_t, std::vector<xkb_keysym_t>> keys;
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
         ++keycode)
        for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts_for_key(keymap, keycode); ++group)
            for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, keycode, group);
                 ++level) {
                const xkb_keysym_t* symbols = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, group, level, &symbols);
                keys[keycode].insert(keys[keycode].end(), symbols, symbols + count);
                keys[keycode].push_back(0);
            }
    std::erase_if(keys, [](const auto& key) {
        return std::all_of(key.second.begin(), key.second.end(), [](xkb_keysym_t s) { return s == 0; });
    });
    return keys;
}

xkb_keysym_t KeysymOfVirtualKey(uint8_t virtualKey) {
    return xkb_keysym_from_name(std::string(KeysymNameOfVirtualKey(virtualKey)).c_str(), XKB_KEYSYM_NO_FLAGS);
}

// The keysym the key of `code` types, first level of the first group.
xkb_keysym_t TypedBy(xkb_keymap* keymap, uint16_t code) {
    const xkb_keysym_t* symbols = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, code + kEvdevOffset, 0, 0, &symbols) > 0 ? symbols[0] : 0;
}

struct AddedCase {
    uint8_t virtualKey;
    // Its place on a US keyboard where the keymap leaves that spare; Clear's (KEY_CLEAR) is past what an X
    // client can take, so it goes to the highest spare keycode, 255.
    uint16_t code;
};

TEST(KeymapWithKey, AKeymapWithoutTheKeyGetsItAddedAndKeepsEveryKeyOfItsOwn) {
    const XkbContext context = NewXkbContext();
    const XkbKeymap seat = Compiled(context.get(), kTypedKeysKeymap);
    ASSERT_TRUE(seat);
    const auto seatKeys = KeysOf(seat.get());
    const AddedCase cases[] = {{VK_F5, KEY_F5},
                               {'Q', KEY_Q},
                               {VK_RETURN, KEY_ENTER},
                               {VK_F13, KEY_F13},
                               {VK_CLEAR, 255 - kEvdevOffset}};
    for (const AddedCase& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        const KeyOnKeymap key = KeymapWithKey(context.get(), kTypedKeysKeymap, c.virtualKey);
        EXPECT_EQ(key.code, c.code);
        const XkbKeymap added = Compiled(context.get(), key.keymap);
        ASSERT_TRUE(added);
        EXPECT_EQ(TypedBy(added.get(), key.code), KeysymOfVirtualKey(c.virtualKey));
        // The seat's own keys type what they typed, and the added key is the only new one.
        auto addedKeys = KeysOf(added.get());
        addedKeys.erase(key.code + kEvdevOffset);
        EXPECT_EQ(addedKeys, seatKeys);
        // The compositor hands the keymap back as it was uploaded: the next press finds the key on it, and
        // uploads nothing new.
        const KeyOnKeymap again = KeymapWithKey(context.get(), TextOf(added.get()), c.virtualKey);
        EXPECT_EQ(again.keymap, key.keymap);
        EXPECT_EQ(again.code, key.code);
    }
}

TEST(KeymapWithKey, EveryVirtualKeyWithAKeysymArrivesOnAKeymapOfTypedKeys) {
    const XkbContext context = NewXkbContext();
    for (uint32_t virtualKey = 0; virtualKey < 256; ++virtualKey) {
        const std::string_view name = KeysymNameOfVirtualKey(virtualKey);
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        // libxkbcommon writes the 3270 keys' keysyms by names it cannot read back: a compositor's clients
        // would get a keymap they cannot read.
        if (name.starts_with("3270_")) {
            EXPECT_THROW(KeymapWithKey(context.get(), kTypedKeysKeymap, static_cast<uint8_t>(virtualKey)),
                         std::runtime_error);
            continue;
        }
        const KeyOnKeymap key =
            KeymapWithKey(context.get(), kTypedKeysKeymap, static_cast<uint8_t>(virtualKey));
        const XkbKeymap keymap = Compiled(context.get(), key.keymap);
        ASSERT_TRUE(keymap);
        EXPECT_EQ(TypedBy(keymap.get(), key.code), KeysymOfVirtualKey(static_cast<uint8_t>(virtualKey)));
    }
}

struct UnchangedCase {
    const char* layout;
    uint8_t virtualKey;
    uint16_t code;
};

TEST(KeymapWithKey, AKeymapWithTheKeyGoesOutUnchanged) {
    const XkbContext context = NewXkbContext();
    const UnchangedCase cases[] = {
        {"us", VK_F5, KEY_F5},
        {"fr", 'Z', KEY_W}, // AZERTY's Z, where QWERTY has W
        // F13's place carries XF86Tools on these layouts: what the key itself types there.
        {"us", VK_F13, KEY_F13},
        {"de", VK_RETURN, KEY_ENTER},
    };
    for (const UnchangedCase& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string seat = LayoutText(c.layout);
        const KeyOnKeymap key = KeymapWithKey(context.get(), seat, c.virtualKey);
        EXPECT_EQ(key.keymap, seat);
        EXPECT_EQ(key.code, c.code);
    }
    // Keys the few typed keys have, a letter among them although the keymap has no letter's US place.
    for (const auto& [virtualKey, keycode] : {std::pair<uint8_t, uint16_t>{VK_TAB, 11}, {'A', 9}}) {
        const KeyOnKeymap key = KeymapWithKey(context.get(), kTypedKeysKeymap, virtualKey);
        EXPECT_EQ(key.keymap, kTypedKeysKeymap);
        EXPECT_EQ(key.code, keycode - kEvdevOffset);
    }
}

// Every keycode an X client can take carries a key: nowhere to add one.
std::string FullKeymap() {
    std::string keycodes, symbols;
    for (int keycode = 9; keycode <= 255; ++keycode) {
        keycodes += "<K" + std::to_string(keycode) + "> = " + std::to_string(keycode) + ";\n";
        symbols += "key <K" + std::to_string(keycode) + "> { [ a ] };\n";
    }
    return "xkb_keymap { xkb_keycodes { " + keycodes + "}; xkb_types { include \"complete\" }; " +
           "xkb_compatibility { include \"complete\" }; xkb_symbols { " + symbols + "}; };";
}

TEST(KeymapWithKey, WhereNoKeyCanBePressedItSaysWhy) {
    const XkbContext context = NewXkbContext();
    const struct {
        std::string keymap;
        uint8_t virtualKey;
        const char* reason;
    } cases[] = {
        {"xkb_keymap {", VK_F5, "the keymap does not compile"},
        {LayoutText("us"), 0x00, "the virtual key has no key on this keyboard layout"},
        {FullKeymap(), VK_F5, "the keymap has no spare keycode for the key"},
    };
    for (const auto& c : cases) {
        try {
            KeymapWithKey(context.get(), c.keymap, c.virtualKey);
            ADD_FAILURE() << "no error for " << c.reason;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }
}

TEST(SeatKeymapKeys, EachPressFollowsTheSeatsKeymapAndWithoutOneTakesTheKeymapInForce) {
    int asked = 0;
    const std::string us = LayoutText("us");
    SeatKeymapKeys keys([&] {
        ++asked;
        return us;
    });
    // No keymap on the seat yet: the keymap in force, asked once until forgotten.
    EXPECT_EQ(keys.For("", VK_F5).keymap, us);
    EXPECT_EQ(keys.For("", VK_F5).code, KEY_F5);
    EXPECT_EQ(keys.For("", 'Q').code, KEY_Q);
    EXPECT_EQ(asked, 1);
    keys.Forget();
    keys.For("", VK_F5);
    EXPECT_EQ(asked, 2);
    // A program's keymap becomes the seat's: the run's start takes it as it is, and a press adds the key.
    EXPECT_EQ(keys.Keymap(kTypedKeysKeymap), kTypedKeysKeymap);
    const XkbContext context = NewXkbContext();
    const KeyOnKeymap onTyped = keys.For(kTypedKeysKeymap, VK_F5);
    EXPECT_EQ(onTyped.keymap, KeymapWithKey(context.get(), kTypedKeysKeymap, VK_F5).keymap);
    EXPECT_EQ(onTyped.code, KEY_F5);
    // The compositor hands the uploaded keymap back: it goes out as it is.
    EXPECT_EQ(keys.For(onTyped.keymap, VK_F5).keymap, onTyped.keymap);
    // A whole layout is the seat's again: unchanged.
    EXPECT_EQ(keys.For(us, VK_F5).keymap, us);
    EXPECT_EQ(asked, 2);
}

} // namespace

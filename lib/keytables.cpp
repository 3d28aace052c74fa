// Virtual key to scan code, to X keysym and to fixed Linux input event code, as tables of data.
#include "keytables.h"

#include <algorithm>
#include <iterator>

namespace {

struct VirtualKeyFacts {
    uint8_t virtualKey;
    uint8_t scanCode;
    std::string_view keysym;
};

// Sorted by virtual key. Keys absent here have neither a scan code nor a keysym.
constexpr VirtualKeyFacts kVirtualKeys[] = {
    {0x03, 0x46, "Cancel"},
    {0x08, 0x0E, "BackSpace"},
    {0x09, 0x0F, "Tab"},
    {0x0C, 0x4C, "Clear"},
    {0x0D, 0x1C, "Return"},
    {0x10, 0x2A, "Shift_L"},
    {0x11, 0x1D, "Control_L"},
    {0x12, 0x38, "Alt_L"},
    {0x13, 0x45, "Pause"},
    {0x14, 0x3A, "Caps_Lock"},
    {0x1B, 0x01, "Escape"},
    {0x20, 0x39, "space"},
    {0x21, 0x49, "Prior"},
    {0x22, 0x51, "Next"},
    {0x23, 0x4F, "End"},
    {0x24, 0x47, "Home"},
    {0x25, 0x4B, "Left"},
    {0x26, 0x48, "Up"},
    {0x27, 0x4D, "Right"},
    {0x28, 0x50, "Down"},
    {0x29, 0x00, "Select"},
    {0x2A, 0x00, "Print"},
    {0x2B, 0x00, "Execute"},
    {0x2C, 0x54, "Print"},
    {0x2D, 0x52, "Insert"},
    {0x2E, 0x53, "Delete"},
    {0x2F, 0x63, "Help"},
    {0x30, 0x0B, "0"},
    {0x31, 0x02, "1"},
    {0x32, 0x03, "2"},
    {0x33, 0x04, "3"},
    {0x34, 0x05, "4"},
    {0x35, 0x06, "5"},
    {0x36, 0x07, "6"},
    {0x37, 0x08, "7"},
    {0x38, 0x09, "8"},
    {0x39, 0x0A, "9"},
    {0x41, 0x1E, "a"},
    {0x42, 0x30, "b"},
    {0x43, 0x2E, "c"},
    {0x44, 0x20, "d"},
    {0x45, 0x12, "e"},
    {0x46, 0x21, "f"},
    {0x47, 0x22, "g"},
    {0x48, 0x23, "h"},
    {0x49, 0x17, "i"},
    {0x4A, 0x24, "j"},
    {0x4B, 0x25, "k"},
    {0x4C, 0x26, "l"},
    {0x4D, 0x32, "m"},
    {0x4E, 0x31, "n"},
    {0x4F, 0x18, "o"},
    {0x50, 0x19, "p"},
    {0x51, 0x10, "q"},
    {0x52, 0x13, "r"},
    {0x53, 0x1F, "s"},
    {0x54, 0x14, "t"},
    {0x55, 0x16, "u"},
    {0x56, 0x2F, "v"},
    {0x57, 0x11, "w"},
    {0x58, 0x2D, "x"},
    {0x59, 0x15, "y"},
    {0x5A, 0x2C, "z"},
    {0x5B, 0x5B, "Super_L"},
    {0x5C, 0x5C, "Super_R"},
    {0x5D, 0x5D, "Menu"},
    {0x5F, 0x5F, "XF86Sleep"},
    {0x60, 0x52, "KP_0"},
    {0x61, 0x4F, "KP_1"},
    {0x62, 0x50, "KP_2"},
    {0x63, 0x51, "KP_3"},
    {0x64, 0x4B, "KP_4"},
    {0x65, 0x4C, "KP_5"},
    {0x66, 0x4D, "KP_6"},
    {0x67, 0x47, "KP_7"},
    {0x68, 0x48, "KP_8"},
    {0x69, 0x49, "KP_9"},
    {0x6A, 0x37, "KP_Multiply"},
    {0x6B, 0x4E, "KP_Add"},
    {0x6C, 0x00, "KP_Separator"},
    {0x6D, 0x4A, "KP_Subtract"},
    {0x6E, 0x53, "KP_Decimal"},
    {0x6F, 0x35, "KP_Divide"},
    {0x70, 0x3B, "F1"},
    {0x71, 0x3C, "F2"},
    {0x72, 0x3D, "F3"},
    {0x73, 0x3E, "F4"},
    {0x74, 0x3F, "F5"},
    {0x75, 0x40, "F6"},
    {0x76, 0x41, "F7"},
    {0x77, 0x42, "F8"},
    {0x78, 0x43, "F9"},
    {0x79, 0x44, "F10"},
    {0x7A, 0x57, "F11"},
    {0x7B, 0x58, "F12"},
    {0x7C, 0x64, "F13"},
    {0x7D, 0x65, "F14"},
    {0x7E, 0x66, "F15"},
    {0x7F, 0x67, "F16"},
    {0x80, 0x68, "F17"},
    {0x81, 0x69, "F18"},
    {0x82, 0x6A, "F19"},
    {0x83, 0x6B, "F20"},
    {0x84, 0x6C, "F21"},
    {0x85, 0x6D, "F22"},
    {0x86, 0x6E, "F23"},
    {0x87, 0x76, "F24"},
    {0x90, 0x45, "Num_Lock"},
    {0x91, 0x46, "Scroll_Lock"},
    {0xA0, 0x2A, "Shift_L"},
    {0xA1, 0x36, "Shift_R"},
    {0xA2, 0x1D, "Control_L"},
    {0xA3, 0x1D, "Control_R"},
    {0xA4, 0x38, "Alt_L"},
    {0xA5, 0x38, "Alt_R"},
    {0xAD, 0x20, "XF86AudioMute"},
    {0xAE, 0x2E, "XF86AudioLowerVolume"},
    {0xAF, 0x30, "XF86AudioRaiseVolume"},
    {0xB0, 0x19, "XF86AudioNext"},
    {0xB1, 0x10, "XF86AudioPrev"},
    {0xB2, 0x24, "XF86AudioStop"},
    {0xB3, 0x22, "XF86AudioPlay"},
    {0xBA, 0x27, "semicolon"},
    {0xBB, 0x0D, "equal"},
    {0xBC, 0x33, "comma"},
    {0xBD, 0x0C, "minus"},
    {0xBE, 0x34, "period"},
    {0xBF, 0x35, "slash"},
    {0xC0, 0x29, "grave"},
    {0xDB, 0x1A, "bracketleft"},
    {0xDC, 0x2B, "backslash"},
    {0xDD, 0x1B, "bracketright"},
    {0xDE, 0x28, "apostrophe"},
    {0xE2, 0x56, "less"},
    {0xF6, 0x00, "3270_Attn"},
    {0xF7, 0x00, "3270_CursorSelect"},
    {0xF8, 0x00, "3270_ExSelect"},
    {0xF9, 0x00, "3270_EraseEOF"},
    {0xFA, 0x00, "3270_Play"},
    {0xFD, 0x00, "3270_PA1"},
};

constexpr auto kByVirtualKey = [](const auto& a, const auto& b) { return a.virtualKey < b.virtualKey; };
static_assert(std::is_sorted(std::begin(kVirtualKeys), std::end(kVirtualKeys), kByVirtualKey));

struct FixedEventCode {
    uint8_t virtualKey;
    uint16_t eventCode; // KEY_* of linux/input-event-codes.h
};

// Sorted by virtual key: where a keymap has no key for a virtual key's keysym, the key it presses all the
// same. Letters and digits are not here: each keymap places them (key_places.h), on a US place at worst.
constexpr FixedEventCode kFixedEventCodes[] = {
    {0x0C, 355}, // Clear: KEY_CLEAR
    {0x10, 42},  // Shift: KEY_LEFTSHIFT
    {0x11, 29},  // Control: KEY_LEFTCTRL
    {0x12, 56},  // Menu: KEY_LEFTALT
    {0x29, 353}, // Select: KEY_SELECT
    {0x5B, 125}, // LWin: KEY_LEFTMETA
    {0x5C, 126}, // RWin: KEY_RIGHTMETA
    {0x5D, 127}, // Apps: KEY_COMPOSE
    {0x5F, 142}, // Sleep: KEY_SLEEP
    {0x60, 82},  // Numpad 0: KEY_KP0
    {0x61, 79},  // Numpad 1: KEY_KP1
    {0x62, 80},  // Numpad 2
    {0x63, 81},  // Numpad 3
    {0x64, 75},  // Numpad 4
    {0x65, 76},  // Numpad 5
    {0x66, 77},  // Numpad 6
    {0x67, 71},  // Numpad 7
    {0x68, 72},  // Numpad 8
    {0x69, 73},  // Numpad 9: KEY_KP9
    {0x6E, 83},  // Decimal: KEY_KPDOT
    {0x7C, 183}, // F13: KEY_F13
    {0x7D, 184}, // F14
    {0x7E, 185}, // F15
    {0x7F, 186}, // F16
    {0x80, 187}, // F17
    {0x81, 188}, // F18
    {0x82, 189}, // F19
    {0x83, 190}, // F20
    {0x84, 191}, // F21
    {0x85, 192}, // F22
    {0x86, 193}, // F23
    {0x87, 194}, // F24: KEY_F24
    {0xA0, 42},  // LShift: KEY_LEFTSHIFT
    {0xA1, 54},  // RShift: KEY_RIGHTSHIFT
    {0xA2, 29},  // LControl: KEY_LEFTCTRL
    {0xA3, 97},  // RControl: KEY_RIGHTCTRL
    {0xA4, 56},  // LMenu: KEY_LEFTALT
    {0xA5, 100}, // RMenu: KEY_RIGHTALT (AltGr where the layout has one)
    {0xAD, 113}, // Volume mute: KEY_MUTE
    {0xAE, 114}, // Volume down: KEY_VOLUMEDOWN
    {0xAF, 115}, // Volume up: KEY_VOLUMEUP
    {0xB0, 163}, // Next track: KEY_NEXTSONG
    {0xB1, 165}, // Previous track: KEY_PREVIOUSSONG
    {0xB2, 166}, // Stop: KEY_STOPCD
    {0xB3, 164}, // Play/pause: KEY_PLAYPAUSE
};

static_assert(std::is_sorted(std::begin(kFixedEventCodes), std::end(kFixedEventCodes), kByVirtualKey));

template <class Row, size_t N> const Row* FindRow(const Row (&rows)[N], uint32_t virtualKey) {
    const auto* it = std::lower_bound(std::begin(rows), std::end(rows), virtualKey,
                                      [](const Row& row, uint32_t vk) { return row.virtualKey < vk; });
    return it != std::end(rows) && it->virtualKey == virtualKey ? it : nullptr;
}

} // namespace

uint8_t ScanCodeOfVirtualKey(uint32_t virtualKey) {
    const auto* facts = FindRow(kVirtualKeys, virtualKey);
    return facts ? facts->scanCode : 0;
}

std::string_view KeysymNameOfVirtualKey(uint32_t virtualKey) {
    const auto* facts = FindRow(kVirtualKeys, virtualKey);
    return facts ? facts->keysym : std::string_view{};
}

uint16_t FixedEventCodeOfVirtualKey(uint32_t virtualKey) {
    const auto* row = FindRow(kFixedEventCodes, virtualKey);
    return row ? row->eventCode : 0;
}

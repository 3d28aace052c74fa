// The fixed input event codes (keys whose place no layout moves) against the kernel's own names for them,
// as <linux/input-event-codes.h> defines them.
#include "keytables.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <map>

namespace {

struct Named {
    const char* name; // the kernel's name, for the message
    uint16_t code;    // its value, from the kernel's header
};

// The kernel's name and value of a key, both from its header.
// clang-format off
#define NAMED(key) Named{#key, key}
// clang-format on

// Each Windows virtual key that has a fixed code, by what the key is.
const std::map<uint32_t, Named> kKernelKeys = {
    {0x0C, NAMED(KEY_CLEAR)},
    {0x10, NAMED(KEY_LEFTSHIFT)},
    {0x11, NAMED(KEY_LEFTCTRL)},
    {0x12, NAMED(KEY_LEFTALT)},
    {0x29, NAMED(KEY_SELECT)},
    {0x5B, NAMED(KEY_LEFTMETA)},
    {0x5C, NAMED(KEY_RIGHTMETA)},
    {0x5D, NAMED(KEY_COMPOSE)},
    {0x5F, NAMED(KEY_SLEEP)},
    {0x60, NAMED(KEY_KP0)},
    {0x61, NAMED(KEY_KP1)},
    {0x62, NAMED(KEY_KP2)},
    {0x63, NAMED(KEY_KP3)},
    {0x64, NAMED(KEY_KP4)},
    {0x65, NAMED(KEY_KP5)},
    {0x66, NAMED(KEY_KP6)},
    {0x67, NAMED(KEY_KP7)},
    {0x68, NAMED(KEY_KP8)},
    {0x69, NAMED(KEY_KP9)},
    {0x6E, NAMED(KEY_KPDOT)},
    {0x7C, NAMED(KEY_F13)},
    {0x7D, NAMED(KEY_F14)},
    {0x7E, NAMED(KEY_F15)},
    {0x7F, NAMED(KEY_F16)},
    {0x80, NAMED(KEY_F17)},
    {0x81, NAMED(KEY_F18)},
    {0x82, NAMED(KEY_F19)},
    {0x83, NAMED(KEY_F20)},
    {0x84, NAMED(KEY_F21)},
    {0x85, NAMED(KEY_F22)},
    {0x86, NAMED(KEY_F23)},
    {0x87, NAMED(KEY_F24)},
    {0xA0, NAMED(KEY_LEFTSHIFT)},
    {0xA1, NAMED(KEY_RIGHTSHIFT)},
    {0xA2, NAMED(KEY_LEFTCTRL)},
    {0xA3, NAMED(KEY_RIGHTCTRL)},
    {0xA4, NAMED(KEY_LEFTALT)},
    {0xA5, NAMED(KEY_RIGHTALT)},
    {0xAD, NAMED(KEY_MUTE)},
    {0xAE, NAMED(KEY_VOLUMEDOWN)},
    {0xAF, NAMED(KEY_VOLUMEUP)},
    {0xB0, NAMED(KEY_NEXTSONG)},
    {0xB1, NAMED(KEY_PREVIOUSSONG)},
    {0xB2, NAMED(KEY_STOPCD)},
    {0xB3, NAMED(KEY_PLAYPAUSE)},
};

TEST(FixedEventCodes, EachIsTheKernelsCodeForItsKey) {
    for (uint32_t virtualKey = 0; virtualKey < 256; ++virtualKey) {
        const uint16_t code = FixedEventCodeOfVirtualKey(virtualKey);
        const auto named = kKernelKeys.find(virtualKey);
        if (named == kKernelKeys.end()) {
            EXPECT_EQ(code, 0) << "virtual key " << virtualKey
                               << " has a fixed code that no kernel name backs";
            continue;
        }
        EXPECT_EQ(code, named->second.code)
            << "virtual key " << virtualKey << " should press " << named->second.name;
    }
}

} // namespace

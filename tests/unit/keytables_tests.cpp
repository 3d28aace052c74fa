// The virtual-key tables: US scan codes and natural X keysyms.
#include "keytables.h"

#include <gtest/gtest.h>

namespace {

struct KeyFacts {
    uint32_t virtualKey;
    uint8_t scanCode;
    std::string_view keysym;
};

TEST(KeyTables, KnownKeys) {
    const KeyFacts cases[] = {
        {0x0D, 0x1C, "Return"}, {0x74, 0x3F, "F5"},      {0x7C, 0x64, "F13"},     {0x87, 0x76, "F24"},
        {0x0C, 0x4C, "Clear"},  {0x65, 0x4C, "KP_5"},    {'A', 0x1E, "a"},        {'Q', 0x10, "q"},
        {'7', 0x08, "7"},       {'0', 0x0B, "0"},        {0x5B, 0x5B, "Super_L"}, {0x20, 0x39, "space"},
        {0x2C, 0x54, "Print"},  {0xA1, 0x36, "Shift_R"}, {0x1B, 0x01, "Escape"},  {0x91, 0x46, "Scroll_Lock"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanCodeOfVirtualKey(c.virtualKey), c.scanCode) << c.virtualKey;
        EXPECT_EQ(KeysymNameOfVirtualKey(c.virtualKey), c.keysym) << c.virtualKey;
    }
}

TEST(KeyTables, KeysWithoutAnEquivalent) {
    // Mouse buttons, codes past a byte, and codes no key has.
    for (uint32_t virtualKey : {0x00u, 0x01u, 0x02u, 0x04u, 0xE5u, 0xFFu, 300u, 65535u}) {
        EXPECT_EQ(ScanCodeOfVirtualKey(virtualKey), 0) << virtualKey;
        EXPECT_TRUE(KeysymNameOfVirtualKey(virtualKey).empty()) << virtualKey;
    }
}

} // namespace

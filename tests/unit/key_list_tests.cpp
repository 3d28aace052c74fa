// The key box rows: their texts, and the code each one yields through the cycle's own cutting and conversion.
#include "SysUtils.h"
#include "key_cycle.h"
#include "key_list.h"

#include <gtest/gtest.h>

namespace {

// Codes of the built-in rows in list order, written out independently of the rows' texts.
constexpr int32_t kBuiltInCodes[] = {
    0x01, 0x02, 0x03, 0x04, 0x08, 0x09, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x1B, 0x20, 0x21,
    0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2C, 0x2D, 0x2E, 0x2F, 0x60,
    0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70,
    0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80,
    0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x90, 0x91, 91,   92,   93,   160,  161,  162,  163,
    164,  165,  229,  246,  247,  248,  249,  250,  251,  252,  253,  254,
};

TEST(KeyList, EveryBuiltInRowYieldsItsCode) {
    const auto rows = BuiltInKeyRows();
    ASSERT_EQ(rows.size(), std::size(kBuiltInCodes));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(KeyCodeOfEntry(rows[i]), kBuiltInCodes[i]) << ToUtf8(rows[i]);
}

TEST(KeyList, RowsFollowTheirWrittenForms) {
    const auto rows = BuiltInKeyRows();
    // Rows 1-73: name padded to 13, "= $", two uppercase hex digits, ";" (four with a trailing blank).
    for (size_t i = 0; i < 73; ++i) {
        const std::u16string_view row = rows[i];
        EXPECT_TRUE(row.starts_with(u"vk_")) << ToUtf8(row);
        EXPECT_EQ(row.substr(13, 3), u"= $") << ToUtf8(row);
        EXPECT_EQ(row.substr(18, 1), u";") << ToUtf8(row);
    }
    EXPECT_EQ(rows[4], u"vk_Back      = $08; ");
    EXPECT_EQ(rows[12], u"vk_Capital   = $14; ");
    EXPECT_EQ(rows[20], u"vk_Up        = $26; ");
    EXPECT_EQ(rows[22], u"vk_Down      = $28; ");
    EXPECT_EQ(rows[43], u"vk_Separator = $6C;");
    EXPECT_EQ(rows[56], u"vk_F10       = $79;");
    EXPECT_EQ(rows[73], u"VK_LWIN = 91;");
}

TEST(KeyList, SnapShotAndCopyShareACode) {
    EXPECT_EQ(KeyCodeOfEntry(BuiltInKeyRows()[26]), 44);
    EXPECT_EQ(KeyCodeOfEntry(BuiltInKeyRows()[27]), 44);
}

TEST(KeyList, GeneratedRowsGiveTheCharactersOwnCode) {
    const auto rows = LetterAndDigitKeyRows();
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_EQ(rows.front(), u"vk_A=65;");
    EXPECT_EQ(rows[25], u"vk_Z=90;");
    EXPECT_EQ(rows[26], u"vk_0=48;");
    EXPECT_EQ(rows.back(), u"vk_9=57;");
    for (const auto& row : rows)
        EXPECT_EQ(KeyCodeOfEntry(row), row[3]) << ToUtf8(row);
    EXPECT_EQ(KeyCodeOfEntry(rows[u'Q' - u'A']), 81);
    EXPECT_EQ(KeyCodeOfEntry(rows[26 + 7]), 55);
}

} // namespace

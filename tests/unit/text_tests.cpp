// Field extraction, trimming and integer conversion of key entries.
#include "SysUtils.h"
#include "key_cycle.h"
#include "orustr.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ExtractCase {
    std::u16string source, between, rest;
};

TEST(ExtractBetween, CutsAtFirstLeftDelimiterAndNextRightDelimiter) {
    const ExtractCase cases[] = {
        {u"vk_F5        = $74;", u" $74", u""},
        {u"vk_Back      = $08; ", u" $08", u" "},
        {u"a;b=12;c", u"12", u"c"},
        {u"name = 5", u"", u" 5"},
        {u"no delimiters", u"", u"no delimiters"},
        {u"x=;y", u"", u"y"},
        {u"", u"", u""},
        {u"k==5;", u"=5", u""},
    };
    for (const auto& c : cases) {
        std::u16string between = u"stale", rest = u"stale";
        ExtractBetween(c.source, u"=", u";", between, rest);
        EXPECT_EQ(between, c.between) << ToUtf8(c.source);
        EXPECT_EQ(rest, c.rest) << ToUtf8(c.source);
    }
}

TEST(ExtractBetween, MultiCharacterRightDelimiterMissingSkipsItsLengthLessOne) {
    std::u16string between, rest;
    ExtractBetween(u"a=bcd", u"=", u";;", between, rest);
    EXPECT_EQ(between, u"");
    EXPECT_EQ(rest, u"cd");
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEndsOnly) {
    EXPECT_EQ(Trim(u"\t\r\n $74 \x01"), u"$74");
    EXPECT_EQ(Trim(u" 1 2 "), u"1 2");
    EXPECT_EQ(Trim(u"   "), u"");
}

struct ConvertCase {
    std::u16string text;
    std::optional<int32_t> value;
};

TEST(StrToInt, AcceptsExactlyTheIntegerSyntax) {
    const ConvertCase cases[] = {
        {u"0", 0},
        {u"116", 116},
        {u"+7", 7},
        {u"-4", -4},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"12345678901", std::nullopt},
        {u"$74", 116},
        {u"$0d", 13},
        {u"x74", 116},
        {u"X74", 116},
        {u"0x74", 116},
        {u"0X7f", 127},
        {u"$FFFFFFFF", -1},
        {u"$80000000", INT32_MIN},
        {u"$000000000FF", 255},
        {u"$100000000", std::nullopt},
        {u"-$1", -1},
        {u"-$FFFFFFFF", 1},
        {u"+0x10", 16},
        {u"$-1", std::nullopt},
        {u"0x", std::nullopt},
        {u"$", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"1 2", std::nullopt},
        {u" 12", std::nullopt},
        {u"$7 4", std::nullopt},
        {u"12a", std::nullopt},
        {u"0x1g", std::nullopt},
        {u"１２", std::nullopt},
        {u"--1", std::nullopt},
        {u"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        int32_t value = 12345;
        const bool ok = TryStrToInt(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << ToUtf8(c.text);
        if (c.value) {
            EXPECT_EQ(value, *c.value) << ToUtf8(c.text);
        }
    }
}

TEST(StrToInt, FailureNamesTheText) {
    try {
        StrToInt(u"=5");
        FAIL() << "no error raised";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), u"''=5'' is not a valid integer value");
    }
}

struct EntryCase {
    std::u16string entry;
    std::optional<int32_t> code;
    std::u16string field; // named in the message when the entry is invalid
};

TEST(KeyCodeOfEntry, CutsTrimsAndConverts) {
    const EntryCase cases[] = {
        {u"vk_Return    = $0D;", 13, u""},
        {u"VK_LWIN = 91;", 91, u""},
        {u"vk_Back      = $08; ", 8, u""},
        {u"vk_A=65;", 65, u""},
        {u"F5=0x74;", 116, u""},
        {u"a;b=12;c", 12, u""},
        {u"x = -1;", -1, u""},
        {u"k==5;", std::nullopt, u"=5"},
        {u"F5 = 116", std::nullopt, u""},
        {u"no equals", std::nullopt, u""},
        {u"blank =   ;", std::nullopt, u""},
        {u"", std::nullopt, u""},
        {u"big = 12345678901;", std::nullopt, u"12345678901"},
        {u"x = 1 2;", std::nullopt, u"1 2"},
    };
    for (const auto& c : cases) {
        if (c.code) {
            EXPECT_EQ(KeyCodeOfEntry(c.entry), *c.code) << ToUtf8(c.entry);
            continue;
        }
        try {
            KeyCodeOfEntry(c.entry);
            ADD_FAILURE() << "accepted " << ToUtf8(c.entry);
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), u"''" + c.field + u"'' is not a valid integer value")
                << ToUtf8(c.entry);
        }
    }
}

TEST(IsFiringTick, FiresOnWholeMultiplesOfTheIntervalsAbsoluteValue) {
    EXPECT_TRUE(IsFiringTick(1, 1));
    EXPECT_FALSE(IsFiringTick(9, 10));
    EXPECT_TRUE(IsFiringTick(20, 10));
    EXPECT_TRUE(IsFiringTick(8, -4));
    EXPECT_FALSE(IsFiringTick(6, -4));
    EXPECT_TRUE(IsFiringTick(INT32_MIN, -1));
    EXPECT_FALSE(IsFiringTick(5, INT32_MIN));
    EXPECT_TRUE(IsFiringTick(-6, 3));
}

TEST(IsFiringTick, ZeroIntervalIsADivisionByZero) {
    try {
        IsFiringTick(1, 0);
        FAIL() << "no error raised";
    } catch (const EDivByZero& error) {
        EXPECT_EQ(error.Message(), u"Division by zero");
    }
}

TEST(Utf, RoundTripsChineseAndAstralText) {
    const std::u16string text = u"开始执行 \U0001F600 $74";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

} // namespace

// PressKey against the recording stand-ins of MapVirtualKeyW and keybd_event.
#include "KeyMouse.h"
#include "recording_system.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = User32Call;

class PressKeyTest : public ::testing::Test {
  protected:
    void SetUp() override { Recorded().Clear(); }
};

struct SequenceCase {
    int16_t code;
    uint32_t lookedUp;
    uint32_t virtualKey;
    uint32_t scan;
};

TEST_F(PressKeyTest, LooksUpTwiceAndSendsDownThenUpWithTheExtendedFlag) {
    const SequenceCase cases[] = {
        {13, 13, 13, 0x1C},  {116, 116, 116, 0x3F},
        {300, 300, 44, 0},   // the lookup gets all 16 bits, the key events the low 8
        {-1, 65535, 255, 0}, // -1 is 65535 to the lookup and 255 to the key events
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Recorded().Clear();
        EXPECT_TRUE(PressKey(c.code)) << c.code;
        const std::vector<User32Call> expected = {
            {K::Map, c.lookedUp, 0, 0},
            {K::KeyEvent, c.virtualKey, c.scan, 1},
            {K::Map, c.lookedUp, 0, 0},
            {K::KeyEvent, c.virtualKey, c.scan, 3},
        };
        EXPECT_EQ(Recorded().user32, expected) << c.code;
    }
}

TEST_F(PressKeyTest, AnErrorBeforeTheKeyGoesDownGivesFalseAndSendsNothing) {
    Recorded().failUser32Call = 1;
    EXPECT_FALSE(PressKey(13));
    EXPECT_TRUE(RecordedKeyEvents().empty());
}

TEST_F(PressKeyTest, AnErrorAfterTheKeyWentDownStillReleasesIt) {
    for (int failing : {3, 4}) {
        Recorded().Clear();
        Recorded().failUser32Call = failing;
        EXPECT_FALSE(PressKey(116)) << failing;
        const auto events = RecordedKeyEvents();
        ASSERT_GE(events.size(), 2u) << failing;
        EXPECT_EQ(events.front().flags, 1u);
        EXPECT_EQ(events.back().flags, 3u);
        EXPECT_EQ(events.back().code, 116u);
    }
}

// The caller hears only false; the trace keeps why, and what did not go out.
TEST_F(PressKeyTest, AFailedPressLeavesItsReasonInTheTrace) {
    struct Case {
        int failing;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"press of key 0x74 failed at its key-down: injected failure"}},
        {2, {"press of key 0x74 failed at its key-down: injected failure"}},
        {4, {"press of key 0x74 failed at its key-up: injected failure"}},
    };
    for (const Case& c : cases) {
        Recorded().Clear();
        Recorded().failUser32Call = c.failing;
        std::vector<std::string> lines;
        TraceTo([&](std::string_view line) { lines.emplace_back(line); });
        PressKey(116);
        TraceTo({});
        EXPECT_EQ(lines, c.lines) << c.failing;
    }
}

} // namespace

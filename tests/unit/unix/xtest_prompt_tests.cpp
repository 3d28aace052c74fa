// KWin's version read from its support information: the releases from 6.7 on ask before XTest keys.
#include "xtest_prompt.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(XTestPrompt, KwinFromSixSevenAsks) {
    const std::pair<std::string_view, bool> cases[] = {
        {"KWin Support Information:\n...\nVersion\n=======\nKWin version: 6.7.4\nQt Version: 6.11.2\n", true},
        {"KWin version: 6.3.6\nQt Version: 6.8.2\n", false},
        {"KWin version: 6.10.0\n", true},
        {"KWin version: 7.0.1\n", true},
        {"KWin version: 7\n", true},
        {"KWin version: 5.27.10\n", false},
        {"KWin version: 6.6.90\n", false},
        // Not KWin's, or no version in it.
        {"", false},
        {"KWin version: unknown\n", false},
        {"Qt Version: 6.11.2\n", false},
    };
    for (const auto& [information, asks] : cases)
        EXPECT_EQ(KwinAsksBeforeXTest(information), asks) << information;
}

} // namespace

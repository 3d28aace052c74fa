// The order in which the keymap's sources are asked, and the system's keyboard configuration file.
#include "keymap_choice.h"

#include <gtest/gtest.h>

namespace {

using enum KeymapSource;

// Session and Default appear in every expected order; Environment and System join only when their
// own layout is non-empty, so {"us", "dvorak"} with an empty system gives Environment, Session,
// Default.
TEST(KeymapChoice, TheUsersWordThenTheSessionThenTheSystemThenUs) {
    struct Case {
        KeyboardLayoutNames environment, system;
        std::vector<KeymapSource> order;
    };
    const Case cases[] = {
        {{"fr", ""}, {"de", ""}, {Environment, Session, System, Default}},
        {{"us", "dvorak"}, {}, {Environment, Session, Default}},
        {{}, {"de", "nodeadkeys"}, {Session, System, Default}},
        {{}, {}, {Session, Default}},
        // A variant alone names no layout.
        {{"", "dvorak"}, {"", "nodeadkeys"}, {Session, Default}},
    };
    // The message prints layouts without variants, so a failure in either of the last two cases
    // reads just "/".
    for (const Case& c : cases)
        EXPECT_EQ(KeymapSourcesInOrder(c.environment, c.system), c.order)
            << c.environment.layout << "/" << c.system.layout;
}

TEST(KeyboardDefaults, LayoutAndVariant) {
    // Values may be bare or in either kind of quotes, after leading blanks, before a CRLF or at
    // the end of the text without a newline. A list such as "us,ru" stays one string, and an
    // absent key yields an empty name.
    const std::pair<std::string_view, KeyboardLayoutNames> cases[] = {
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n",
         {"fr", ""}},
        {"# KEYBOARD CONFIGURATION FILE\nXKBLAYOUT=de\nXKBVARIANT=nodeadkeys", {"de", "nodeadkeys"}},
        {"  XKBLAYOUT='us,ru'\r\n", {"us,ru", ""}},
        {"XKBMODEL=pc105\n", {"", ""}},
        {"", {"", ""}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(ParseKeyboardDefaults(text), names) << text;
}

} // namespace

// The skin text format: colours read by key, and damaged skins refused whole.
#include "Skin.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseSkin, ReadsNamedColoursAndSkipsComments) {
    const auto skin = ParseSkin("# comment\nname = (Good)\r\nface = #F6EFE6\n\n  button.top=#ffb45a  \n");
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->name, "(Good)");
    EXPECT_EQ(skin->face, 0xF6EFE6u);
    EXPECT_EQ(skin->buttonTop, 0xFFB45Au);
    EXPECT_EQ(skin->text, Skin{}.text);
}

TEST(ParseSkin, RefusesDamagedSkins) {
    for (const char* text : {"face #F6EFE6", "face = F6EFE6", "face = #F6EFE", "face = #GGEFE6",
                             "colour = #000000", "face = #F6EFE6 extra"})
        EXPECT_FALSE(ParseSkin(text)) << text;
}

} // namespace

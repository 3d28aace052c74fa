// ShellOpen: the directory part of a target and the request handed to the shell.
#include "ShellOpen.h"
#include "SysUtils.h"
#include "recording_system.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectoryPart, EndsAtTheLastBackslashOrColon) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"https://example.com", u"https:"},
        {u"C:\\tools\\app.exe", u"C:\\tools\\"},
        {u"notes.txt", u""},
        {u"C:app.exe", u"C:"},
        {u"", u""},
        {u"\\\\server\\share\\a:b", u"\\\\server\\share\\a:"},
    };
    for (const auto& [target, directory] : cases)
        EXPECT_EQ(DirectoryPart(target), directory) << ToUtf8(target);
}

TEST(ShellOpen, HandsTheTargetToTheShellOwnedByTheActiveWindow) {
    Recorded().Clear();
    EXPECT_TRUE(ShellOpen(u"C:\\tools\\app.exe", u"", 1));
    ASSERT_EQ(Recorded().shell.size(), 1u);
    const ShellRequest& request = Recorded().shell[0];
    EXPECT_EQ(request.owner, reinterpret_cast<void*>(0x1234));
    EXPECT_FALSE(request.hasOperation);
    EXPECT_EQ(request.file, u"C:\\tools\\app.exe");
    EXPECT_EQ(request.parameters, u""); // an empty text, not an absent one
    EXPECT_EQ(request.directory, u"C:\\tools\\");
    EXPECT_EQ(request.show, 1);
}

TEST(ShellOpen, SucceedsOnlyAbove32) {
    for (auto [result, accepted] : {std::pair{33, true}, {32, false}, {2, false}, {42, true}}) {
        Recorded().Clear();
        Recorded().shellResult = result;
        EXPECT_EQ(ShellOpen(u"notes.txt", u"", 1), accepted) << result;
    }
}

} // namespace

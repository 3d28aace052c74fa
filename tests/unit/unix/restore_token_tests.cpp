// The portal's restore token kept between starts: where, whole, private, and ignored when it is not one.
#include "restore_token.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(RestoreToken, PathFollowsTheStateFolder) {
    // Each case gives XDG_STATE_HOME, HOME and the path expected. An empty path means there is
    // nowhere to keep the token, as with the relative HOME "home" in the last case.
    const std::tuple<std::string_view, std::string_view, std::string> cases[] = {
        {"/state", "/home/u", "/state/timedkey/portal-restore-token"},
        {"", "/home/u", "/home/u/.local/state/timedkey/portal-restore-token"},
        // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
        {"state", "/home/u", "/home/u/.local/state/timedkey/portal-restore-token"},
        {"", "", ""},
        {"", "home", ""},
    };
    for (const auto& [stateHome, home, path] : cases)
        EXPECT_EQ(RestoreTokenPath(stateHome, home), path) << stateHome << " " << home;
}

// Each test gets its own temporary state folder through XDG_STATE_HOME, so none reads or
// overwrites the token of the user who runs it.
class KeptToken : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/restore-token-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        fs::remove_all(root_);
    }
    fs::path File() const { return root_ / "state" / "timedkey" / "portal-restore-token"; }
    void Write(const std::string& text) const {
        fs::create_directories(File().parent_path());
        std::ofstream(File(), std::ios::binary) << text;
    }
    // Permission bits only; 0 when stat fails, so a missing file cannot pass for 0600 or 0700.
    static unsigned Mode(const fs::path& path) {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
    }
    fs::path root_;
};

TEST_F(KeptToken, KeptPrivateAndReadBackWholeTheLatestWins) {
    // SetUp does not create "state", so the first keep has to make the folders itself.
    EXPECT_EQ(ReadRestoreToken(), std::nullopt);
    KeepRestoreToken("0d1f6c1e-8a8e-4f0e-9d55-1f4b2c3a4d5e");
    EXPECT_EQ(ReadRestoreToken(), "0d1f6c1e-8a8e-4f0e-9d55-1f4b2c3a4d5e");
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(File().parent_path()), 0700u);
    KeepRestoreToken("second");
    EXPECT_EQ(ReadRestoreToken(), "second");
    EXPECT_FALSE(fs::exists(File().string() + ".new"));
    // What is not a token is never kept, and leaves the last one as it was.
    for (std::string_view bad : {"", "two words", "line\nbreak"})
        KeepRestoreToken(bad);
    EXPECT_EQ(ReadRestoreToken(), "second");
}

TEST_F(KeptToken, AFileThatHoldsNoTokenMeansTheDesktopAsks) {
    // The explicit length 6 keeps the bytes after the NUL; without it the string would end at
    // "tok", a plain word.
    for (const std::string& text :
         {std::string(), std::string("\n"), std::string("a b"), std::string("tok\0en", 6),
          std::string(600, 'x'), std::string("\xe4\xbd\xa0\xe5\xa5\xbd")}) {
        Write(text);
        EXPECT_EQ(ReadRestoreToken(), std::nullopt) << text.size();
    }
    // A folder now stands at the token's path. The file goes first, as create_directories cannot
    // replace it.
    fs::remove(File());
    fs::create_directories(File());
    EXPECT_EQ(ReadRestoreToken(), std::nullopt);
}

TEST_F(KeptToken, NoStateFolderAtAllKeepsNothing) {
    unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // Copied before unsetenv, which may invalidate the pointer getenv returned.
    const std::string saved = home ? home : "";
    unsetenv("HOME");
    KeepRestoreToken("token");
    EXPECT_EQ(ReadRestoreToken(), std::nullopt);
    // The environment belongs to the whole process, so later tests would otherwise run without
    // HOME.
    if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
}

} // namespace

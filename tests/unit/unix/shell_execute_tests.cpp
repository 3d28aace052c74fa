// The Linux ShellExecuteW hands a target to the desktop's opener as exactly one argument, with no shell
// between that could run what the target spells: a stand-in opener on PATH records what it was given.
#include "shell32.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ShellExecute : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "timedkey-opener.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // NUL-separated, so that no argument can pass for two; "$#" tells one argument from several.
        std::ofstream(folder_ / "xdg-open")
            << "#!/bin/sh\n"
            << "printf '%s' \"$#\" >\"" << (folder_ / "count").string() << "\"\n"
            << "for a; do printf '%s\\0' \"$a\"; done >\"" << (folder_ / "arguments").string() << "\"\n";
        fs::permissions(folder_ / "xdg-open", fs::perms::owner_all);
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (folder_.string() + ":" + savedPath_).c_str(), 1);
        savedDirectory_ = fs::current_path();
        // Whatever a shell made of the target would land here, where the test looks for it.
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(savedDirectory_);
        setenv("PATH", savedPath_.c_str(), 1);
        fs::remove_all(folder_);
    }

    intptr_t Open(const std::string& target) {
        const std::u16string file = FromUtf8(target);
        return shell32::ShellExecuteW(nullptr, nullptr, file.c_str(), u"", u"", shell32::SW_SHOWNORMAL);
    }
    std::vector<std::string> Arguments() const {
        std::ifstream in(folder_ / "arguments", std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> arguments;
        for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(all.substr(start, end - start));
        return arguments;
    }
    std::string Count() const {
        std::ifstream in(folder_ / "count");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
    fs::path savedDirectory_;
    std::string savedPath_;
};

TEST_F(ShellExecute, GivesTheOpenerTheTargetAsItsOneArgument) {
    const std::string targets[] = {
        "https://example.com/page?a=1&b=2",
        "https://example.com/;touch injected",
        "$(touch injected)",
        "`touch injected`",
        "x | touch injected",
        "x && touch injected; echo $HOME > injected",
        "/tmp/a folder/a file name.html",
        "it's \"quoted\"",
        "line\nbreak",
        "橙枫 纸鸢",
    };
    for (const std::string& target : targets) {
        fs::remove(folder_ / "arguments");
        fs::remove(folder_ / "count");
        EXPECT_GT(Open(target), 32) << target;
        EXPECT_EQ(Count(), "1") << target;
        EXPECT_EQ(Arguments(), std::vector<std::string>{target}) << target;
        EXPECT_FALSE(fs::exists(folder_ / "injected")) << target;
    }
}

TEST_F(ShellExecute, RefusesATargetThatWouldReadAsAnOption) {
    for (const std::string target : {"--manual", "-x", ""}) {
        EXPECT_LE(Open(target), 32) << target;
        EXPECT_FALSE(fs::exists(folder_ / "count")) << target;
    }
}

TEST_F(ShellExecute, ReportsAnOpenerThatFails) {
    std::ofstream(folder_ / "xdg-open") << "#!/bin/sh\nexit 3\n";
    EXPECT_LE(Open("https://example.com"), 32);
}

// An opener that keeps running (one that keeps a browser in the foreground) counts as accepted once its
// patience is over, and is left to the system: the caller is back within the bound while the opener still
// runs, and no child of the program's remains, waiting or waited on.
TEST_F(ShellExecute, LeavesAnOpenerStillBusyToTheSystem) {
    // The go-between's patience, 2 s, and 1 s more for a loaded machine to start and end it; the busy opener
    // runs far longer than that.
    constexpr auto kBound = std::chrono::milliseconds(3000);
    // Its output let go, so that the test's runner need not wait for it.
    std::ofstream(folder_ / "xdg-open") << "#!/bin/sh\nexec sleep 10 </dev/null >/dev/null 2>&1\n";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_GT(Open("https://example.com"), 32);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took, kBound) << "ShellExecuteW took " << took.count() << " ms";
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace

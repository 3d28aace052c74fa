// Shell calls on Linux: the target goes to the desktop's opener, started with an argument vector.
#include "../shell32.h"

#include "utf8.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace shell32 {
namespace {

constexpr intptr_t kAccepted = 42;  // above 32, as Windows answers an accepted request
constexpr intptr_t kNotStarted = 2; // the opener could not be started
constexpr intptr_t kRefused = 31;   // the opener ran and failed
constexpr auto kOpenerPatience = std::chrono::seconds(2);

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Waits a short while for the opener's verdict; an opener still busy after that (one that keeps a browser
// in the foreground) counts as accepted and is reaped in the background, so the caller's window stays live.
intptr_t AwaitOpener(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kOpenerPatience;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kAccepted : kRefused;
        if (done < 0) return kRefused;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::thread([pid] {
        int ignored = 0;
        waitpid(pid, &ignored, 0);
    }).detach();
    return kAccepted;
}

} // namespace

WindowHandle GetActiveWindow() {
    return nullptr;
}

intptr_t ShellExecuteW(WindowHandle, const char16_t*, const char16_t* lpFile, const char16_t*,
                       const char16_t* lpDirectory, int) {
    const std::string target = ToUtf8(lpFile ? lpFile : u"");
    const std::string directory = ToUtf8(lpDirectory ? lpDirectory : u"");
    // xdg-open knows no "--", so a target that would read as an option is refused rather than passed.
    if (target.empty() || target.front() == '-') return kNotStarted;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (IsDirectory(directory)) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? kNotStarted : AwaitOpener(pid);
}

} // namespace shell32

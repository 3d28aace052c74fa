// Shell calls on Linux: the target goes to the desktop's opener, started with an argument vector.
#include "shell32.h"

#include "utf8.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

extern char** environ;

namespace shell32 {
namespace {

constexpr intptr_t kAccepted = 42;  // above 32, as Windows answers an accepted request
constexpr intptr_t kNotStarted = 2; // the opener could not be started
constexpr intptr_t kRefused = 31;   // the opener ran and failed
constexpr int kPatienceMs = 2000;

// What the go-between tells by its exit status.
enum Verdict { kVerdictAccepted, kVerdictRefused, kVerdictNotStarted };

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The go-between, a child of the program's, run between fork and _exit and so making only calls that are safe
// there: it starts the opener, and waits a short while for its verdict. An opener still busy after that (one
// that keeps a browser in the foreground) counts as accepted; as the go-between ends, the system adopts and
// reaps it, so that nothing of the program's waits on the browser.
Verdict OpenAndAwait(const char* program, char* const argv[], const posix_spawn_file_actions_t* actions) {
    pid_t opener = 0;
    if (posix_spawnp(&opener, program, actions, nullptr, argv, environ) != 0) return kVerdictNotStarted;
    const long long deadline = NowMs() + kPatienceMs;
    while (NowMs() < deadline) {
        int status = 0;
        const pid_t done = waitpid(opener, &status, WNOHANG);
        if (done == opener)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kVerdictAccepted : kVerdictRefused;
        if (done < 0) return kVerdictRefused;
        const timespec step{0, 5 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    return kVerdictAccepted;
}

intptr_t Answer(int status) {
    if (!WIFEXITED(status)) return kRefused;
    switch (WEXITSTATUS(status)) {
    case kVerdictAccepted:
        return kAccepted;
    case kVerdictNotStarted:
        return kNotStarted;
    default:
        return kRefused;
    }
}

} // namespace

WindowHandle GetActiveWindow() {
    return nullptr;
}

// The caller's window waits for the go-between, which ends within the opener's patience.
intptr_t ShellExecuteW(WindowHandle, const char16_t*, const char16_t* lpFile, const char16_t*,
                       const char16_t* lpDirectory, int) {
    const std::string target = ToUtf8(lpFile ? lpFile : u"");
    const std::string directory = ToUtf8(lpDirectory ? lpDirectory : u"");
    // xdg-open knows no "--", so a target that would read as an option is refused rather than passed.
    if (target.empty() || target.front() == '-') return kNotStarted;
    // Everything that allocates is made before the fork.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (IsDirectory(directory)) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    const pid_t goBetween = fork();
    if (goBetween == 0) _exit(OpenAndAwait(program.c_str(), argv, &actions));
    posix_spawn_file_actions_destroy(&actions);
    if (goBetween < 0) return kNotStarted;
    int status = 0;
    while (waitpid(goBetween, &status, 0) < 0)
        if (errno != EINTR) return kRefused;
    return Answer(status);
}

} // namespace shell32

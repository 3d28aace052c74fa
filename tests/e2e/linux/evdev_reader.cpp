// Logs the key events of one input device, found by name among /dev/input/event*, as the kernel hands them to
#include "epoch_clock.h"

// every reader: "<epoch ms> <down|up|repeat> <code>" per key event, and "<epoch ms> gone" when the device is
// removed. Waits for the device to appear; exits when it goes.
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace {

// An open event device whose name is the one wanted, or -1.
int OpenDeviceNamed(std::string_view wanted) {
    DIR* directory = opendir("/dev/input");
    if (!directory) return -1;
    int found = -1;
    while (const dirent* entry = readdir(directory)) {
        if (std::string_view(entry->d_name).substr(0, 5) != "event") continue;
        const std::string path = std::string("/dev/input/") + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char name[256] = {};
        if (ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 && wanted == name) {
            found = fd;
            break;
        }
        close(fd);
    }
    closedir(directory);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DEVICE_NAME LOG_FILE\n", argv[0]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[2], "a");
    if (!log) {
        std::perror(argv[2]);
        return 1;
    }
    int fd = -1;
    while ((fd = OpenDeviceNamed(argv[1])) < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::fprintf(log, "%.3f found\n", EpochMilliseconds());
    std::fflush(log);
    for (;;) {
        input_event event{};
        const ssize_t got = read(fd, &event, sizeof event);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof event)) break; // ENODEV: the device was removed
        if (event.type != EV_KEY) continue;
        const char* what = event.value == 0 ? "up" : event.value == 1 ? "down" : "repeat";
        std::fprintf(log, "%.3f %s %u\n", EpochMilliseconds(), what, event.code);
        std::fflush(log);
    }
    std::fprintf(log, "%.3f gone\n", EpochMilliseconds());
    std::fflush(log);
    close(fd);
    return 0;
}

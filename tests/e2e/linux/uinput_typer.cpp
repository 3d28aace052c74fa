// A keyboard of the tests' own on the kernel's uinput device, for driving programs where xdotool cannot (a
// Wayland compositor). Creates the device, then types each line read from standard input (see typed_keys.h).
#include "typed_keys.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void Emit(int fd, int code, bool pressed) {
    input_event events[2]{};
    events[0].type = EV_KEY;
    events[0].code = static_cast<uint16_t>(code);
    events[0].value = pressed ? 1 : 0;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    if (write(fd, events, sizeof events) != static_cast<ssize_t>(sizeof events)) std::perror("write");
}

} // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "timedkey tests typer";
    const int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("/dev/uinput");
        return 1;
    }
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    ioctl(fd, UI_SET_EVBIT, EV_SYN);
    for (int code = KEY_ESC; code <= KEY_MICMUTE; ++code)
        ioctl(fd, UI_SET_KEYBIT, code);
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    std::strncpy(setup.name, name, UINPUT_MAX_NAME_SIZE - 1);
    if (ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0) {
        std::perror("uinput setup");
        return 1;
    }
    for (std::string line; std::getline(std::cin, line);) {
        TypeLine(line, [fd](int code, bool pressed) { Emit(fd, code, pressed); });
        std::printf("typed %s\n", line.c_str());
        std::fflush(stdout);
    }
    ioctl(fd, UI_DEV_DESTROY);
    close(fd);
    return 0;
}

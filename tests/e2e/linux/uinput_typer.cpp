// A keyboard of the tests' own on the kernel's uinput device, for driving programs where xdotool cannot (a
// Wayland compositor). Creates the device, then types each line read from standard input: "ctrl+a", "Tab",
// "space", or text of lower-case letters, digits, "=" and ";" on a US layout.
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kLetterCodes[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                 KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                 KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
constexpr char kDigitCodes[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

int CodeOf(char c) {
    if (c >= 'a' && c <= 'z') return kLetterCodes[c - 'a'];
    if (c >= '0' && c <= '9') return kDigitCodes[c - '0'];
    if (c == '=') return KEY_EQUAL;
    if (c == ';') return KEY_SEMICOLON;
    return -1;
}

void Emit(int fd, int code, int value) {
    input_event events[2]{};
    events[0].type = EV_KEY;
    events[0].code = static_cast<uint16_t>(code);
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    if (write(fd, events, sizeof events) != static_cast<ssize_t>(sizeof events)) std::perror("write");
    // A human pace, so that the compositor and the client see each key on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Presses the keys in order and releases them in reverse.
void Chord(int fd, const std::vector<int>& codes) {
    for (int code : codes)
        Emit(fd, code, 1);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        Emit(fd, *it, 0);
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
        if (line == "ctrl+a") {
            Chord(fd, {KEY_LEFTCTRL, KEY_A});
        } else if (line == "Tab") {
            Chord(fd, {KEY_TAB});
        } else if (line == "space") {
            Chord(fd, {KEY_SPACE});
        } else {
            for (char c : line)
                if (const int code = CodeOf(c); code >= 0) Chord(fd, {code});
        }
        std::printf("typed %s\n", line.c_str());
        std::fflush(stdout);
    }
    ioctl(fd, UI_DEV_DESTROY);
    close(fd);
    return 0;
}

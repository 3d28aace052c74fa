// An X11 window that logs each key event reaching it: "<epoch ms> <press|release> <keysym> <keycode>".
#include "epoch_clock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s LOG_FILE [WINDOW_TITLE]\n", argv[0]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log) {
        std::perror(argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 400, 0, 300, 120, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, argc == 3 ? argv[2] : "key receiver");
    // Selected before mapping, so that once the window can be found and focused no key event is missed.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, window);
    XFlush(display);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            // The sender may bind a keysym the keymap lacks just before pressing it; without the refresh
            // the lookup would use the stale cached keymap.
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        const double stamp = EpochMilliseconds();
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
        std::fprintf(log, "%.3f %s %s %u\n", stamp, event.type == KeyPress ? "press" : "release",
                     name ? name : "NoSymbol", event.xkey.keycode);
        std::fflush(log);
    }
}

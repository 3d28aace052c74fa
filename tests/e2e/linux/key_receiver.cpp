// An X11 window that logs each key event reaching it: "<epoch ms> <press|release|press-repeat> <keysym>
// <keycode> <source device>", the device being the one the server says sent the key (XInput 2).
#include "epoch_clock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The name the server gives input device `id`: "Virtual core XTEST keyboard" for XTest, a uinput device's
// own name for the kernel's.
std::string DeviceName(Display* display, int id) {
    int count = 0;
    const std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> info(XIQueryDevice(display, id, &count),
                                                                           XIFreeDeviceInfo);
    return info && count > 0 && info->name ? info->name : "unknown";
}

} // namespace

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
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fprintf(stderr, "the X server has no XInput 2\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 400, 0, 300, 120, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, argc == 3 ? argv[2] : "key receiver");
    // XInput 2's device events name the device that sent each key and flag the server's auto-repeat, which
    // core events show as ordinary presses and releases. Selected before mapping, so that once the window
    // can be found and focused no key event is missed.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    // From the master keyboard, once per key, its source the slave device that sent it.
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, window, &mask, 1);
    XMapWindow(display, window);
    XFlush(display);

    for (;;) {
        XEvent any;
        XNextEvent(display, &any);
        if (any.type == MappingNotify) {
            // The sender may bind a keysym the keymap lacks just before pressing it; without the refresh
            // the lookup would use the stale cached keymap.
            XRefreshKeyboardMapping(&any.xmapping);
            continue;
        }
        XGenericEventCookie* cookie = &any.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(display, cookie))
            continue;
        const auto* key = static_cast<const XIDeviceEvent*>(cookie->data);
        if (key->evtype == XI_KeyPress || key->evtype == XI_KeyRelease) {
            const double stamp = EpochMilliseconds();
            XKeyEvent core{};
            core.display = display;
            core.keycode = static_cast<unsigned>(key->detail);
            const KeySym keysym = XLookupKeysym(&core, 0);
            const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
            const bool repeat = (key->flags & XIKeyRepeat) != 0;
            std::fprintf(log, "%.3f %s%s %s %d %s\n", stamp, key->evtype == XI_KeyPress ? "press" : "release",
                         repeat ? "-repeat" : "", name ? name : "NoSymbol", key->detail,
                         DeviceName(display, key->sourceid).c_str());
            std::fflush(log);
        }
        XFreeEventData(display, cookie);
    }
}

// Logs every key press and release the X server delivers, whatever window has the focus: "<epoch ms>
// <press|release> <keycode>" a line, stamped as it arrives. The server hands an XInput2 raw event to this client as it hands the key event to the
// focused window's client, so its stamp is the moment that client sees the key, to within their scheduling.
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

static double EpochMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s LOG_FILE\n", argv[0]);
        return 2;
    }
    FILE* log = fopen(argv[1], "a");
    if (!log) {
        perror(argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    int opcode, event, error, major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        fprintf(stderr, "the X server has no XInput 2\n");
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)];
    memset(bits, 0, sizeof bits);
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask = {XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    // Ready: the caller may press now.
    fprintf(log, "ready\n");
    fflush(log);
    for (;;) {
        XEvent any;
        XNextEvent(display, &any);
        XGenericEventCookie* cookie = &any.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode || !XGetEventData(display, cookie)) continue;
        const double stamp = EpochMs();
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease)
            fprintf(log, "%.3f %s %d\n", stamp, cookie->evtype == XI_RawKeyPress ? "press" : "release",
                    ((XIRawEvent*)cookie->data)->detail);
        fflush(log);
        XFreeEventData(display, cookie);
    }
}

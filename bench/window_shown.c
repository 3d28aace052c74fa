// Starts a program and prints the milliseconds until its first top-level window is mapped on the X display.
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;

static double MonotonicMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static void GiveUp(int signal_number) {
    (void)signal_number;
    if (child > 0) kill(child, SIGKILL);
    _exit(1);
}

// The window's _NET_WM_PID, or 0: other clients' windows (a receiver left over, say) must not count.
static long WindowPid(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = 0;
    Atom atom = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != NULL && count == 1 && format == 32)
        pid = *(long*)data;
    if (data != NULL) XFree(data);
    return pid;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    // Listening before the program starts, so that no map can slip by between the fork and the first read.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    signal(SIGALRM, GiveUp);
    alarm(60);

    const double start = MonotonicMs();
    child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0) return 1;

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect) continue;
        const double shown = MonotonicMs();
        if (WindowPid(display, event.xmap.window) != (long)child) continue;
        printf("%.1f\n", shown - start);
        fflush(stdout);
        break;
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return 0;
}

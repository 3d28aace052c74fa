// Process entry on Linux: starts Qt, then the program.
#include "../Entry.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// On a Wayland session the window runs natively on Wayland, with X (XWayland) as the fallback; Qt would
// otherwise pick X whenever the session type is not given. A platform the user names stays theirs.
void PreferWaylandOnWaylandSessions() {
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    const bool wayland =
        IsSet("WAYLAND_DISPLAY") || (sessionType && std::string_view(sessionType) == "wayland");
    if (wayland && !IsSet("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
}

// Qt, finding no display, aborts with a core dump and advice to reinstall; say what is missing instead. A
// platform the user names (such as offscreen) may need no display at all.
bool DisplayNamed() {
    return IsSet("WAYLAND_DISPLAY") || IsSet("DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (!DisplayNamed()) {
        std::fputs("timedkey needs an X or Wayland display (DISPLAY or WAYLAND_DISPLAY is not set): "
                   "start it from a desktop session.\n",
                   stderr);
        return 1;
    }
    PreferWaylandOnWaylandSessions();
    QApplication application(argc, argv);
    return ProgramMain();
}

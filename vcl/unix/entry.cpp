// Process entry on Linux: starts Qt, then the program.
#include "../Entry.h"

#include <QApplication>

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

} // namespace

int main(int argc, char** argv) {
    PreferWaylandOnWaylandSessions();
    QApplication application(argc, argv);
    return ProgramMain();
}

// Which of the desktops' login sessions are installed, for the notices' advice.
#include "route_probes.h"

#include <filesystem>
#include <system_error>

bool GnomeXorgSessionInstalled() {
    // gnome-session's X11 session (Debian 13: its package gnome-session-xsession), which display managers
    // list from here; GNOME 49 and later have none.
    std::error_code error;
    return std::filesystem::exists("/usr/share/xsessions/gnome-xorg.desktop", error);
}

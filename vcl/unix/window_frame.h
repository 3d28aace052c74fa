// Who draws the window's frame on Wayland, and so how Qt is set up before it starts.
#pragma once

#include <optional>
#include <string>

// What start-up finds out about the session, the compositor and the user's own Qt settings.
struct WindowFrameFacts {
    bool waylandSession;                 // WAYLAND_DISPLAY is set, or the session says it is Wayland
    std::optional<std::string> platform; // QT_QPA_PLATFORM as the user set it
    bool decorationSettingGiven;         // the user set QT_WAYLAND_DISABLE_WINDOWDECORATION
    // Whether the compositor offers zxdg_decoration_manager_v1 (it then draws the frames of clients that
    // ask); unknown where it was not asked or could not be reached.
    std::optional<bool> compositorDecorates;
    bool ownFrameLoadsGl; // Qt before 6.8 loads the GL drivers (Mesa, LLVM: 50 MB) to draw a frame of its own
    bool xDisplay;        // an X display is named (XWayland on Wayland)
};

// The Qt settings to make for this process; unset: leave that one to Qt or to the user.
struct WindowFrameChoice {
    std::optional<std::string> platform; // QT_QPA_PLATFORM
    bool disableOwnDecoration = false;   // QT_WAYLAND_DISABLE_WINDOWDECORATION=1
    bool operator==(const WindowFrameChoice&) const = default;
};

// Whether the compositor's answer is needed at all: only where the window would run on Wayland.
bool WaylandFirst(const WindowFrameFacts& facts);

WindowFrameChoice ChooseWindowFrame(const WindowFrameFacts& facts);

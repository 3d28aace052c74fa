// Who draws the window's frame on Wayland: the Qt settings start-up makes for each kind of desktop.
#include "window_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::optional<std::string> kUnset;
const std::optional<bool> kUnknown;
const WindowFrameChoice kLeftToQt{};
const WindowFrameChoice kWaylandOwnFrame{"wayland;xcb", false};
const WindowFrameChoice kWaylandCompositorFrame{"wayland;xcb", true};
const WindowFrameChoice kXWayland{"xcb;wayland", false};

struct FrameCase {
    const char* desktop;
    WindowFrameFacts facts;
    WindowFrameChoice choice;
};

// Facts: Wayland session, the user's QT_QPA_PLATFORM, the user's decoration setting, the compositor draws
// frames, Qt's own frame loads GL (Qt before 6.8), an X display.
const FrameCase kCases[] = {
    {"sway, Qt 6.4", {true, kUnset, false, true, true, true}, kWaylandCompositorFrame},
    {"sway without XWayland, Qt 6.8", {true, kUnset, false, true, false, false}, kWaylandCompositorFrame},
    {"GNOME, Qt 6.4: mutter's X frame", {true, kUnset, false, false, true, true}, kXWayland},
    {"GNOME, Qt 6.8: Qt's frame, no GL", {true, kUnset, false, false, false, true}, kWaylandOwnFrame},
    {"weston without XWayland, Qt 6.4", {true, kUnset, false, false, true, false}, kWaylandOwnFrame},
    {"compositor not reached", {true, kUnset, false, kUnknown, true, true}, kWaylandOwnFrame},
    {"X11 session", {false, kUnset, false, kUnknown, true, true}, kLeftToQt},
    {"user's platform xcb", {true, "xcb", false, kUnknown, true, true}, kLeftToQt},
    {"user's platform wayland on sway", {true, "wayland", false, true, true, true}, {kUnset, true}},
    {"user's platform wayland on GNOME", {true, "wayland", false, false, true, true}, kLeftToQt},
    {"user's platform wayland on an X11 session",
     {false, "wayland", false, true, true, true},
     {kUnset, true}},
    {"user's decoration setting on sway", {true, kUnset, true, true, true, true}, {"wayland;xcb", false}},
    {"user's decoration setting on GNOME", {true, kUnset, true, false, true, true}, kWaylandOwnFrame},
};

TEST(WindowFrame, EachDesktopGetsOneFrameAtTheLeastCost) {
    for (const FrameCase& c : kCases) {
        SCOPED_TRACE(c.desktop);
        const WindowFrameChoice choice = ChooseWindowFrame(c.facts);
        EXPECT_EQ(choice.platform.value_or("(unset)"), c.choice.platform.value_or("(unset)"));
        EXPECT_EQ(choice.disableOwnDecoration, c.choice.disableOwnDecoration);
    }
}

// The compositor is asked only where the window would go to it.
TEST(WindowFrame, TheCompositorIsAskedOnlyWhereQtTriesWaylandFirst) {
    EXPECT_TRUE(WaylandFirst({true, kUnset, false, kUnknown, true, true}));
    EXPECT_TRUE(WaylandFirst({false, "wayland;xcb", false, kUnknown, true, true}));
    EXPECT_FALSE(WaylandFirst({false, kUnset, false, kUnknown, true, true}));
    EXPECT_FALSE(WaylandFirst({true, "xcb;wayland", false, kUnknown, true, true}));
    EXPECT_FALSE(WaylandFirst({true, "offscreen", false, kUnknown, true, true}));
}

} // namespace

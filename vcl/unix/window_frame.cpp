// The choice of who draws the window's frame: the compositor where it offers to, else the X window manager
// where Qt's own frame would load the GL drivers, else Qt.
#include "window_frame.h"

bool WaylandFirst(const WindowFrameFacts& facts) {
    if (facts.platform) return facts.platform->starts_with("wayland");
    return facts.waylandSession;
}

WindowFrameChoice ChooseWindowFrame(const WindowFrameFacts& facts) {
    WindowFrameChoice choice;
    if (!WaylandFirst(facts)) return choice;
    const bool compositorDecorates = facts.compositorDecorates.value_or(false);
    // A frame the compositor draws needs none of Qt's, whose making would cost the GL drivers.
    if (compositorDecorates && !facts.decorationSettingGiven) choice.disableOwnDecoration = true;
    if (facts.platform) return choice;
    // Without a compositor's frame, an X window gets the X window manager's (mutter draws one with a close
    // button) at no GL cost; natively, the window keeps Qt's frame and its cost.
    // A compositor that could not be asked is left to Qt as before.
    const bool drawsNone = facts.compositorDecorates == std::optional<bool>(false);
    const bool viaX = drawsNone && facts.ownFrameLoadsGl && facts.xDisplay && !facts.decorationSettingGiven;
    choice.platform = viaX ? "xcb;wayland" : "wayland;xcb";
    return choice;
}

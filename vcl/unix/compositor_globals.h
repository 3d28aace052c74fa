// A short look at the Wayland compositor before Qt connects to it.
#pragma once

#include <optional>

// Whether the compositor that WAYLAND_DISPLAY names draws the frame of a window that leaves it to the
// compositor (xdg-decoration's answer: server-side), asked with a window that is never shown, on a
// connection of its own, closed again. False where it offers no xdg-decoration or answers client-side (Mir,
// cage); unknown where it cannot be reached or does not answer in time: Qt, connecting next, then decides.
std::optional<bool> CompositorDrawsFrames();

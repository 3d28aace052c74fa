// Which keymap is in force: the order in which its possible sources are asked.
#pragma once

#include "keyboard_defaults.h"

#include <vector>

enum class KeymapSource {
    Environment, // XKB_DEFAULT_LAYOUT with XKB_DEFAULT_VARIANT, the user's word for this program
    Session,     // the display server's own keymap (the Wayland compositor's, or the X server's)
    System,      // the system's keyboard configuration file (/etc/default/keyboard)
    Default,     // the US layout
};

// The sources to try, most specific first; the first whose keymap compiles is the one in force. Names
// without a layout are no source; the session is always asked, and the US layout always ends the list.
std::vector<KeymapSource> KeymapSourcesInOrder(const KeyboardLayoutNames& environment,
                                               const KeyboardLayoutNames& system);

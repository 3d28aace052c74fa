// What a control's accessible object says in place of Windows' standard one (Accessible.cpp).
#pragma once

#include <windows.h>

#include <string>

// What a control's accessible object says in place of the standard object's: its name where not empty, and
// the role and action of a link.
struct AccessibleOverride {
    std::u16string name;
    bool link = false;
};

// Has the control's window answer accessibility's requests for its object with what is given, which must
// live as long as the window.
void OverrideAccessible(HWND window, const AccessibleOverride& what);

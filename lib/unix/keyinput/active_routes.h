// The route owner of the key input the program started, for the keyboard-input calls (win32/user32.cpp).
#pragma once

#include "route_owner.h"

// Raises KeyRouteError where the program has not started its key input, or has let it go (keyinput.cpp).
KeyRoutes& ActiveKeyRoutes();

// How the senders of the routes that need no desktop's answer are made.
#pragma once

#include "key_sender.h"

#include <memory>

// Through the X server's test extension, into the focused X window (xtest_sender.cpp). Raises KeyRouteError
// where the X display cannot be opened or has no XTest.
std::unique_ptr<KeySender> NewXTestSender();

// Through a keyboard of the program's own that the Wayland compositor makes on its seat
// (virtual_keyboard_sender.cpp). Raises KeyRouteError where the compositor offers none or refuses it.
std::unique_ptr<KeySender> NewVirtualKeyboardSender();

// Through a virtual keyboard of the kernel's uinput device, created at once (uinput_sender.cpp).
// Raises KeyRouteError where the device cannot be created.
std::unique_ptr<KeySender> NewUinputSender();

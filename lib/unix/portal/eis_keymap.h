// The key codes of the keyboard the desktop hands over through libei, from the keymap it comes with.
#pragma once

#include "event_codes.h"

#include <libei.h>

// The key codes of the desktop's keymap for `device`, or those of the keymap in force where it gives none.
EventCodeTable EventCodesOfEisKeyboard(ei_device* device);

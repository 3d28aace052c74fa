// What start-up asks of the system before it chooses a route: the answers are facts of route_choice.h.
#pragma once

// Whether the Wayland compositor offers keyboards of a program's own (zwp_virtual_keyboard_v1) on a seat
// (virtual_keyboard_sender.cpp).
bool VirtualKeyboardOffered();

// Whether the kernel's uinput device opens for writing, i.e. NewUinputSender can work (uinput_sender.cpp).
bool UinputUsable();

// Whether the udev rule that allows the key device to the seat's user is installed (keydevice_rule.cpp).
bool KeyDeviceRuleInstalled();

// Whether GNOME's X11 session ("GNOME on Xorg") is installed for the login screen to offer
// (login_sessions.cpp).
bool GnomeXorgSessionInstalled();

// How synthesised keys leave the program, set up at start-up and brought up to date at each run's start;
// each platform answers.
#pragma once

#include <functional>
#include <string>

// Chooses the way keys leave the program and makes what it needs (a virtual keyboard, a display
// connection). The program calls it once, first thing; nothing happens before that.
void StartKeyInput();

// A run starts: the keys pressed from now on follow the keyboard layout in force at this moment.
void KeyInputRunStarts();

// A notice to show the user once at start-up, in the language of the window; empty when keys go where they
// should.
std::u16string KeyInputNotice();

// Where the way keys leave the program is withdrawn while it runs (the desktop's portal was refused or its
// session ended), the keys take the next way at once and the user is told by a notice in the language of
// the window, handed to `show` from the event loop. Until this is called, such a notice goes untold.
void OnLaterKeyInputNotice(std::function<void(const std::u16string&)> show);

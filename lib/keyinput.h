// How synthesised keys leave the program, set up at start-up and brought up to date at each run's start;
// each platform answers.
#pragma once

#include <string>

// Chooses the way keys leave the program and makes what it needs (a virtual keyboard, a display
// connection). The program calls it once, first thing; nothing happens before that.
void StartKeyInput();

// A run starts: the keys pressed from now on follow the keyboard layout in force at this moment.
void KeyInputRunStarts();

// A notice to show the user once at start-up, in the language of the window; empty when keys go where they
// should.
std::u16string KeyInputNotice();

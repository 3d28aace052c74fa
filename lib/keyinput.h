// How synthesised keys leave the program, set up at start-up, brought up to date at each run's start, and
// let go before the toolkit goes; each platform answers.
#pragma once

#include <functional>
#include <memory>
#include <string>

// The way keys leave the program, and what it holds (a virtual keyboard, a display connection) until it goes.
// The program lets it go before the toolkit goes; keys pressed before it is made or after it has gone fail.
class KeyInput {
  public:
    virtual ~KeyInput() = default;

    // A notice to show the user once at start-up, in the language of the window; empty when keys go where
    // they should.
    virtual std::u16string Notice() const = 0;

    // Where the way keys leave the program is withdrawn while it runs (the desktop's portal was refused or
    // its session ended), the keys take the next way at once and the user is told by a notice in the
    // language of the window, handed to `show` from the event loop; so too where asking the desktop again at
    // a run's start fails. Until this is called, such a notice goes untold.
    virtual void OnLaterNotice(std::function<void(const std::u16string&)> show) = 0;
};

// Chooses the way keys leave the program and makes what it needs. The program calls it once, first thing;
// nothing happens before that.
std::unique_ptr<KeyInput> StartKeyInput();

// A run starts: the keys pressed from now on follow the keyboard layout in force at this moment, and a way
// out that the desktop ended while the program ran (the portal's session) is asked for again.
void KeyInputRunStarts();

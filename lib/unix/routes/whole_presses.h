// Key events made whole presses: a key-down waits for its key-up, so that a route sends both at once and
// no press that fails half way leaves a key down.
#pragma once

#include <cstdint>
#include <utility>

enum class KeyAction { Down, Up, Press };

class WholePresses {
  public:
    // Hands `send` (called as send(key, KeyAction)) what goes out now for the event of `key`: nothing for a
    // key-down, the whole press for the key-up of the key held back, and events that come unpaired as they
    // come.
    template <class Send> void Take(uint16_t key, bool down, Send&& send) {
        const uint16_t pending = std::exchange(pendingDown_, 0);
        if (!down && pending == key) {
            send(key, KeyAction::Press);
            return;
        }
        if (pending != 0) send(pending, KeyAction::Down);
        if (down)
            pendingDown_ = key;
        else
            send(key, KeyAction::Up);
    }

  private:
    uint16_t pendingDown_ = 0;
};

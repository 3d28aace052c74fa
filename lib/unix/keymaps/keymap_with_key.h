// The keymap that the program's own virtual keyboard uploads for a press: the seat's own where it has a key
// for the virtual key, else the seat's with that key added, so that the key arrives whatever keymap the
// seat holds and every other key types as before.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct KeyOnKeymap {
    std::string keymap; // XKB text
    uint16_t code = 0;  // the input event code that presses the virtual key's key on it
};

// For `keymap` (XKB text) and a virtual key:
// - where the keymap has the key of key_places.h's rule, the keymap unchanged, and that key;
// - else, where the virtual key has a fixed code (keytables.h) and the keymap puts anything at its place,
//   the keymap unchanged, and that place: what a key of that place types there;
// - else the keymap with a key that carries the virtual key's keysym added on a spare keycode (one that
//   carries nothing): the key's place on a US keyboard where that is spare, so that readers of key places
//   (games) see the key they expect, else the highest spare keycode an X client can take (255 at most).
//   Every key of the keymap keeps its keysyms, so the user's own keys type as before.
// Raises KeyRouteError where the keymap does not compile, the virtual key has no keysym, or the keymap
// has no spare keycode for it.
KeyOnKeymap KeymapWithKey(xkb_context* context, const std::string& keymap, uint8_t virtualKey);

// Per press, the keymap to upload and the code to press, following the seat's keymap as it changes. Each
// seat keymap is compiled once per virtual key while it stays the seat's.
class SeatKeymapKeys {
  public:
    // `keymapInForce` gives the keymap (XKB text) taken while the seat has had no keyboard, whose keymap
    // nobody's typing depends on.
    explicit SeatKeymapKeys(std::function<std::string()> keymapInForce);

    // The keymap taken while the seat's keyboard hands out `seatKeymap` (empty where it has had none).
    const std::string& Keymap(const std::string& seatKeymap);

    // For a press of `virtualKey` on that keymap. Raises as KeymapWithKey does.
    const KeyOnKeymap& For(const std::string& seatKeymap, uint8_t virtualKey);

    // Forgets what it has found, so that the keymap in force is asked again.
    void Forget();

  private:
    std::function<std::string()> keymapInForce_;
    std::optional<std::string> seatKeymap_;
    std::string keymap_;
    std::map<uint8_t, KeyOnKeymap> keys_;
};

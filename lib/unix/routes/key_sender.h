// The one small interface behind which each way a key event leaves the program on Linux stands; the route
// owner (route_owner.h) holds the one chosen at start-up.
#pragma once

#include "key_route_error.h"

#include <cstdint>
#include <functional>
#include <string>

class KeySender {
  public:
    virtual ~KeySender() = default;
    // Takes the keymap in force now: the keys that virtual keys press follow it from the next event on.
    virtual void TakeKeymapInForce() = 0;
    // Sends one key event of a virtual key, and answers the key code it sent as (the X keycode, or the
    // kernel's event code). Raises KeyRouteError where the key cannot be sent.
    virtual uint16_t Send(uint8_t virtualKey, bool down) = 0;
};

// How a desktop took back a sender it had to grant (the portal's): the user refused, or it never came to
// hand over keys; or the desktop ended what it had granted.
enum class SenderWithdrawal { Refused, Ended };

// What such a sender calls, from the event loop, once the desktop has taken it back: how, and why.
using SenderGaveWayCall = std::function<void(SenderWithdrawal how, const std::string& reason)>;

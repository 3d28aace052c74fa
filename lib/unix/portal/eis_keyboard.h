// The keyboard the desktop hands over through a libei connection: it types as the desktop's keymap places
// keys, once the desktop has resumed it.
#pragma once

#include "event_codes.h"
#include "glib_handles.h"
#include "whole_presses.h"

#include <libei.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct EiUnref {
    void operator()(ei* context) const { ei_unref(context); }
    void operator()(ei_device* device) const { ei_device_unref(device); }
    void operator()(ei_event* event) const { ei_event_unref(event); }
};
template <class T> using EiPtr = std::unique_ptr<T, EiUnref>;

class EisKeyboard {
  public:
    // Takes over the libei connection `fd`, and raises KeyRouteError where it cannot be set up. Where the
    // desktop disconnects, `disconnected` is called last, from the event loop or from TakeEvents; the
    // keyboard is not let go inside the call.
    EisKeyboard(int fd, std::function<void()> disconnected);
    EisKeyboard(const EisKeyboard&) = delete;
    EisKeyboard& operator=(const EisKeyboard&) = delete;

    // Takes what the desktop has sent: a new keyboard, with the keymap in force now, comes among it.
    void TakeEvents();

    // Sends one key event of a virtual key, as part of a whole press, and answers its event code. Raises
    // KeyRouteError where the
    // desktop has given no keyboard, or not resumed it, or the keymap has no key for it.
    uint16_t Send(uint8_t virtualKey, bool down);

  private:
    static gboolean OnReadable(gint, GIOCondition, gpointer data);
    static gboolean OnSettled(gpointer data);
    void Pause();
    void Emit(uint16_t key, KeyAction action);

    std::function<void()> disconnected_;
    EiPtr<ei> ei_;
    EiPtr<ei_device> device_;
    EventCodeTable codes_{};
    uint32_t sequence_ = 0;
    bool resumed_ = false;
    std::optional<std::pair<uint16_t, KeyAction>> held_;
    WholePresses presses_;
    // Last, so that they go first: they call into the rest.
    LoopSource readable_, settle_;
};

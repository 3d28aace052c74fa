// Key press synthesis through the system's keyboard-input calls.
#include "KeyMouse.h"

#include "trace.h"
#include "user32.h"

#include <exception>
#include <string>

namespace {

void SendKey(int16_t code, uint32_t flags) {
    const uint32_t scan = user32::MapVirtualKeyW(static_cast<uint16_t>(code), user32::MAPVK_VK_TO_VSC);
    user32::keybd_event(static_cast<uint8_t>(code), static_cast<uint8_t>(scan), flags, 0);
}

// The caller learns only that the press failed; the trace keeps why.
void TraceFailure(int16_t code, const char* step, const std::exception& error) {
    Trace("press of key " + TraceHex(static_cast<uint16_t>(code)) + " failed at its " + step + ": " +
          error.what());
}

} // namespace

bool PressKey(int16_t Code) {
    constexpr uint32_t down = user32::KEYEVENTF_EXTENDEDKEY;
    constexpr uint32_t up = user32::KEYEVENTF_EXTENDEDKEY | user32::KEYEVENTF_KEYUP;
    try {
        SendKey(Code, down);
    } catch (const std::exception& error) {
        TraceFailure(Code, "key-down", error);
        return false;
    }
    try {
        SendKey(Code, up);
        return true;
    } catch (const std::exception& error) {
        TraceFailure(Code, "key-up", error);
        // The down event went out: release the key with what is known, so that it is never left held.
        try {
            user32::keybd_event(static_cast<uint8_t>(Code), 0, up, 0);
        } catch (const std::exception& again) {
            TraceFailure(Code, "second key-up", again);
        }
        return false;
    }
}

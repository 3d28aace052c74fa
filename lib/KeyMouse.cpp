// Key press synthesis through the system's keyboard-input calls.
#include "KeyMouse.h"

#include "user32.h"

namespace {

void SendKey(int16_t code, uint32_t flags) {
    const uint32_t scan = user32::MapVirtualKeyW(static_cast<uint16_t>(code), user32::MAPVK_VK_TO_VSC);
    user32::keybd_event(static_cast<uint8_t>(code), static_cast<uint8_t>(scan), flags, 0);
}

} // namespace

bool PressKey(int16_t Code) {
    constexpr uint32_t down = user32::KEYEVENTF_EXTENDEDKEY;
    constexpr uint32_t up = user32::KEYEVENTF_EXTENDEDKEY | user32::KEYEVENTF_KEYUP;
    try {
        SendKey(Code, down);
    } catch (...) {
        return false;
    }
    try {
        SendKey(Code, up);
        return true;
    } catch (...) {
        // The down event went out: release the key with what is known, so that it is never left held.
        try {
            user32::keybd_event(static_cast<uint8_t>(Code), 0, up, 0);
        } catch (...) {
        }
        return false;
    }
}

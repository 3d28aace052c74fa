// Keyboard-input calls on Windows: the real user32.
#include "../user32.h"

#include <windows.h>

namespace user32 {

uint32_t MapVirtualKeyW(uint32_t uCode, uint32_t uMapType) {
    return ::MapVirtualKeyW(uCode, uMapType);
}

void keybd_event(uint8_t bVk, uint8_t bScan, uint32_t dwFlags, uintptr_t dwExtraInfo) {
    ::keybd_event(bVk, bScan, dwFlags, dwExtraInfo);
}

} // namespace user32

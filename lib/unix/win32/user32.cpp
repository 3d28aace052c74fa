// Keyboard-input calls on Linux: scan codes from the US table, key events through the route chosen at
// start-up.
#include "user32.h"

#include "active_routes.h"
#include "keytables.h"

namespace user32 {

uint32_t MapVirtualKeyW(uint32_t uCode, uint32_t uMapType) {
    if (uMapType != MAPVK_VK_TO_VSC) return 0;
    return ScanCodeOfVirtualKey(uCode);
}

void keybd_event(uint8_t bVk, uint8_t /*bScan*/, uint32_t dwFlags, uintptr_t /*dwExtraInfo*/) {
    ActiveKeyRoutes().Send(bVk, (dwFlags & KEYEVENTF_KEYUP) == 0);
}

} // namespace user32

// The system's keyboard-input calls that KeyMouse uses; each platform supplies them (Windows: user32 itself).
#pragma once

#include <cstdint>

namespace user32 {

constexpr uint32_t MAPVK_VK_TO_VSC = 0;
constexpr uint32_t KEYEVENTF_EXTENDEDKEY = 1;
constexpr uint32_t KEYEVENTF_KEYUP = 2;

// The scan code of a virtual key (uMapType MAPVK_VK_TO_VSC), 0 when the key has none.
uint32_t MapVirtualKeyW(uint32_t uCode, uint32_t uMapType);

// Queues one key event into the system input stream. May raise std::exception where the key cannot be sent.
void keybd_event(uint8_t bVk, uint8_t bScan, uint32_t dwFlags, uintptr_t dwExtraInfo);

} // namespace user32

// The system's shell calls that ShellOpen uses; each platform supplies them (Windows: user32 and shell32).
#pragma once

#include <cstdint>

namespace shell32 {

constexpr int SW_SHOWNORMAL = 1;

using WindowHandle = void*;

// The active window of the calling thread, or none.
WindowHandle GetActiveWindow();

// Starts the default action on lpFile; a result greater than 32 means the request was accepted.
intptr_t ShellExecuteW(WindowHandle hwnd, const char16_t* lpOperation, const char16_t* lpFile,
                       const char16_t* lpParameters, const char16_t* lpDirectory, int nShowCmd);

} // namespace shell32

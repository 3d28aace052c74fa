// Shell calls on Windows: the real user32 and shell32.
#include "../shell32.h"

#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

namespace shell32 {
namespace {
const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}
} // namespace

WindowHandle GetActiveWindow() {
    return ::GetActiveWindow();
}

intptr_t ShellExecuteW(WindowHandle hwnd, const char16_t* lpOperation, const char16_t* lpFile,
                       const char16_t* lpParameters, const char16_t* lpDirectory, int nShowCmd) {
    return reinterpret_cast<intptr_t>(::ShellExecuteW(static_cast<HWND>(hwnd), Wide(lpOperation),
                                                      Wide(lpFile), Wide(lpParameters), Wide(lpDirectory),
                                                      nShowCmd));
}

} // namespace shell32

// Recording stand-ins of user32, shell32 and the run start hook; scan codes come from the real US table.
#include "recording_system.h"

#include "keyinput.h"
#include "keytables.h"
#include "shell32.h"
#include "user32.h"

#include <stdexcept>

RecordingSystem& Recorded() {
    static RecordingSystem system;
    return system;
}

std::vector<User32Call> RecordedKeyEvents() {
    std::vector<User32Call> events;
    for (const User32Call& call : Recorded().user32)
        if (call.kind == User32Call::KeyEvent) events.push_back(call);
    return events;
}

namespace {
void Record(const User32Call& call) {
    RecordingSystem& system = Recorded();
    system.user32.push_back(call);
    if (static_cast<int>(system.user32.size()) == system.failUser32Call)
        throw std::runtime_error("injected failure");
}
} // namespace

namespace user32 {

uint32_t MapVirtualKeyW(uint32_t uCode, uint32_t uMapType) {
    Record({User32Call::Map, uCode, uMapType, 0});
    return ScanCodeOfVirtualKey(uCode);
}

void keybd_event(uint8_t bVk, uint8_t bScan, uint32_t dwFlags, uintptr_t) {
    Record({User32Call::KeyEvent, bVk, bScan, dwFlags});
}

} // namespace user32

void KeyInputRunStarts() {
    ++Recorded().runStarts;
}

namespace shell32 {

WindowHandle GetActiveWindow() {
    return reinterpret_cast<WindowHandle>(0x1234);
}

intptr_t ShellExecuteW(WindowHandle hwnd, const char16_t* lpOperation, const char16_t* lpFile,
                       const char16_t* lpParameters, const char16_t* lpDirectory, int nShowCmd) {
    auto text = [](const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<absent>"); };
    Recorded().shell.push_back(
        {hwnd, lpOperation != nullptr, text(lpFile), text(lpParameters), text(lpDirectory), nShowCmd});
    return Recorded().shellResult;
}

} // namespace shell32

// The test's message loop on Win32: waits for messages, up to the deadline, and dispatches them.
#include "event_pump.h"

#include <windows.h>

bool PumpEventsUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
    using std::chrono::milliseconds;
    while (!done()) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= milliseconds(0)) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

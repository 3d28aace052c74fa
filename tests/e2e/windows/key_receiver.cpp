// Win32 window that records every key message reaching it, for the end-to-end tests and the benchmark.
// Log lines: "<epoch ms> <down|up|repeat> <virtual key> <scan code> <extended 0|1>", "repeat" a key-down of a
// key already down (the system's auto-repeat of a held key); focus changes go on lines starting "#".
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

FILE* Log = nullptr;

// Wall-clock milliseconds since 1970, with fractions: the tests line the presses up with their own moments
// ($EPOCHREALTIME), and the benchmark measures press timing finer than the tick rate.
double NowMs() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr unsigned long long kEpochTicks = 116444736000000000ULL; // 1601 to 1970, in 100 ns
    return static_cast<double>(ticks - kEpochTicks) / 10000.0;
}

// Each line is flushed at once: the test reads the log while this program still runs and then kills it.
void Record(const char* what, WPARAM wParam, LPARAM lParam) {
    const unsigned scan = (static_cast<unsigned long>(lParam) >> 16) & 0xFF;
    const unsigned extended = (static_cast<unsigned long>(lParam) >> 24) & 1;
    std::fprintf(Log, "%.3f %s %u %u %u\n", NowMs(), what, static_cast<unsigned>(wParam), scan, extended);
    std::fflush(Log);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 30: the key was down before this message.
        Record((static_cast<unsigned long>(lParam) >> 30) & 1 ? "repeat" : "down", wParam, lParam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        Record("up", wParam, lParam);
        return 0;
    // Logged so that the test can tell that focus really moved here before it counts key presses.
    case WM_SETFOCUS:
        std::fprintf(Log, "# %.3f focus\n", NowMs());
        std::fflush(Log);
        return 0;
    case WM_KILLFOCUS:
        std::fprintf(Log, "# %.3f blur\n", NowMs());
        std::fflush(Log);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// The program under test shows nothing of its keyboard focus outside Wine, so the test asks Windows which
// control of the foreground window has it, and what that control holds: "<focus class> <focus parent
// class> <foreground title>" and on a second line the control's text, which tells the test that the keys it
// typed there have arrived.
int WriteForegroundFocus(const wchar_t* path) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    wchar_t focusClass[64] = L"-", parentClass[64] = L"-", title[128] = L"-", text[128] = L"";
    if (GetGUIThreadInfo(0, &info) && info.hwndFocus != nullptr) {
        GetClassNameW(info.hwndFocus, focusClass, 64);
        if (HWND parent = GetParent(info.hwndFocus)) GetClassNameW(parent, parentClass, 64);
        // Another process's control: GetWindowTextW would not ask it. A hung program gives no text.
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(info.hwndFocus, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text),
                                 SMTO_ABORTIFHUNG, 2000, &copied))
            text[0] = L'\0';
    }
    if (HWND foreground = GetForegroundWindow()) GetWindowTextW(foreground, title, 128);
    wchar_t line[460];
    std::swprintf(line, 460, L"%ls %ls %ls\n%ls\n", focusClass, parentClass, title, text);
    char utf8[1800];
    const int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, nullptr, nullptr);
    FILE* out = _wfopen(path, L"wb");
    if (out == nullptr || length <= 0) return 1;
    std::fwrite(utf8, 1, length - 1, out);
    std::fclose(out);
    return 0;
}

// Windows centres a window on the desktop's work area as it knows it, which under Wine need not be the X
// screen: "<left> <top> <right> <bottom>".
int WriteWorkArea(const wchar_t* path) {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return 1;
    FILE* out = _wfopen(path, L"wb");
    if (out == nullptr) return 1;
    std::fprintf(out, "%ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
    std::fclose(out);
    return 0;
}

// Keeps the desktop up between the test's programs (hold_wine_desktop in tests/lib/wine.sh says why): writes
// OUTFILE once it could make a window, proof that the desktop has its display driver, then waits unseen until
// it is ended.
int HoldDesktop(HINSTANCE instance, const wchar_t* path) {
    if (CreateWindowExW(0, L"STATIC", L"desktop holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                        nullptr) == nullptr)
        return 1;
    FILE* out = _wfopen(path, L"wb");
    if (out == nullptr) return 1;
    std::fputs("ready\n", out);
    std::fclose(out);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments != nullptr && count == 3 && std::wcscmp(arguments[1], L"--focus") == 0)
        return WriteForegroundFocus(arguments[2]);
    if (arguments != nullptr && count == 3 && std::wcscmp(arguments[1], L"--workarea") == 0)
        return WriteWorkArea(arguments[2]);
    if (arguments != nullptr && count == 3 && std::wcscmp(arguments[1], L"--hold") == 0)
        return HoldDesktop(instance, arguments[2]);
    if (arguments == nullptr || count != 2) {
        MessageBoxW(nullptr,
                    L"usage: key_receiver LOGFILE | --focus OUTFILE | --workarea OUTFILE | --hold OUTFILE",
                    L"key receiver", MB_OK);
        return 2;
    }
    // Binary mode: plain LF line ends, as the shell tools reading the log expect.
    Log = _wfopen(arguments[1], L"wb");
    if (Log == nullptr) return 1;

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"TimedkeyKeyReceiver";
    RegisterClassW(&windowClass);
    // Placed away from the program's window so that clicks and focus changes cannot land on the wrong one.
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"key receiver", WS_OVERLAPPEDWINDOW, 40, 40,
                                  320, 200, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    std::fclose(Log);
    return 0;
}

// Reads the top-level window captioned argv[1] as a screen reader does, from another process, through
// Windows' accessibility (MSAA), and writes to the file argv[2] one line for each of its controls: class,
// name, role and default action, separated by "|" (UTF-8, lines ended by LF). With a third argument, it then
// does the default action of the control of that name.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

struct Reading {
    HWND form;
    FILE* file;
    std::wstring act; // the control whose default action is done
};

std::string Utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring Taken(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

BOOL CALLBACK ReadControl(HWND control, LPARAM parameter) {
    auto& reading = *reinterpret_cast<Reading*>(parameter);
    // The form's own controls only, not the parts inside them (such as a combo box's edit).
    if (GetParent(control) != reading.form) return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    IAccessible* accessible = nullptr;
    // __uuidof: MinGW's import of IID_IAccessible reads garbage under Wine.
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible)))) {
        std::fprintf(reading.file, "%s|(no accessible object)||\n", Utf8(className, -1).c_str());
        return TRUE;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    const std::wstring name = accessible->get_accName(self, &text) == S_OK ? Taken(text) : L"";
    text = nullptr;
    const std::wstring action = accessible->get_accDefaultAction(self, &text) == S_OK ? Taken(text) : L"";
    VARIANT role{};
    const long roleValue = accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4 ? role.lVal : -1;
    std::fprintf(reading.file, "%s|%s|%ld|%s\n", Utf8(className, -1).c_str(),
                 Utf8(name.data(), static_cast<int>(name.size())).c_str(), roleValue,
                 Utf8(action.data(), static_cast<int>(action.size())).c_str());
    if (!reading.act.empty() && name == reading.act && FAILED(accessible->accDoDefaultAction(self)))
        std::fprintf(reading.file, "default action failed\n");
    accessible->Release();
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const HWND form = FindWindowW(nullptr, argv[1]);
    if (!form) return 1;
    CoInitialize(nullptr);
    FILE* file = _wfopen(argv[2], L"wb");
    if (!file) return 1;
    Reading reading{form, file, argc > 3 ? argv[3] : L""};
    EnumChildWindows(form, ReadControl, reinterpret_cast<LPARAM>(&reading));
    std::fclose(file);
    CoUninitialize();
    return 0;
}

// Reads the top-level window captioned argv[1] as a screen reader does, from another process, through
// Windows' accessibility (MSAA), and writes to the file argv[2] its whole tree below the window's client
// object, one line an object: depth (1 for the form's controls), window class, name, role, default action
// and "linked" where its state says it is a link, separated by "|" (UTF-8, lines ended by LF). With a third
// argument, it then does the default action of the object of that name.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Reading {
    FILE* file;
    std::wstring act; // the object whose default action is done
};

std::string Utf8(const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring Taken(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

HWND WindowOf(IAccessible* accessible) {
    HWND window = nullptr;
    return SUCCEEDED(WindowFromAccessibleObject(accessible, &window)) ? window : nullptr;
}

std::wstring ClassOf(IAccessible* accessible) {
    wchar_t name[64] = {};
    if (const HWND window = WindowOf(accessible)) GetClassNameW(window, name, 64);
    return name;
}

// A child window is listed by its window object (the frame around its client area); what it is for, and
// what a screen reader reads of it, is its client object.
IAccessible* ClientOf(IAccessible* object, HWND parent) {
    const HWND window = WindowOf(object);
    IAccessible* client = nullptr;
    if (window && window != parent &&
        SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&client)))) {
        object->Release();
        return client;
    }
    return object;
}

// One object: the accessible object itself (child CHILDID_SELF) or a simple element of it.
void ReadObject(Reading& reading, IAccessible* accessible, long child, int depth);

void ReadChildren(Reading& reading, IAccessible* accessible, int depth) {
    long count = 0;
    if (FAILED(accessible->get_accChildCount(&count)) || count <= 0) return;
    std::vector<VARIANT> children(static_cast<size_t>(count));
    long obtained = 0;
    if (FAILED(AccessibleChildren(accessible, 0, count, children.data(), &obtained))) return;
    for (long i = 0; i < obtained; ++i) {
        VARIANT& child = children[static_cast<size_t>(i)];
        IAccessible* object = nullptr;
        if (child.vt == VT_DISPATCH && child.pdispVal &&
            SUCCEEDED(
                child.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object)))) {
            object = ClientOf(object, WindowOf(accessible));
            ReadObject(reading, object, CHILDID_SELF, depth);
            object->Release();
        } else if (child.vt == VT_I4) {
            ReadObject(reading, accessible, child.lVal, depth);
        }
        VariantClear(&child);
    }
}

void ReadObject(Reading& reading, IAccessible* accessible, long child, int depth) {
    VARIANT which{};
    which.vt = VT_I4;
    which.lVal = child;
    BSTR text = nullptr;
    const std::wstring name = accessible->get_accName(which, &text) == S_OK ? Taken(text) : L"";
    text = nullptr;
    const std::wstring action = accessible->get_accDefaultAction(which, &text) == S_OK ? Taken(text) : L"";
    text = nullptr;
    const std::wstring value = accessible->get_accValue(which, &text) == S_OK ? Taken(text) : L"";
    VARIANT role{};
    const long roleValue = accessible->get_accRole(which, &role) == S_OK && role.vt == VT_I4 ? role.lVal : -1;
    VARIANT state{};
    const bool linked = accessible->get_accState(which, &state) == S_OK && state.vt == VT_I4 &&
                        (state.lVal & STATE_SYSTEM_LINKED) != 0;
    std::fprintf(reading.file, "%d|%s|%s|%ld|%s|%s|%s\n", depth,
                 Utf8(child == CHILDID_SELF ? ClassOf(accessible) : L"").c_str(), Utf8(name).c_str(),
                 roleValue, Utf8(action).c_str(), linked ? "linked" : "", Utf8(value).c_str());
    if (!reading.act.empty() && name == reading.act && FAILED(accessible->accDoDefaultAction(which)))
        std::fprintf(reading.file, "default action failed\n");
    if (child == CHILDID_SELF) ReadChildren(reading, accessible, depth + 1);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const HWND form = FindWindowW(nullptr, argv[1]);
    if (!form) return 1;
    CoInitialize(nullptr);
    FILE* file = _wfopen(argv[2], L"wb");
    if (!file) return 1;
    Reading reading{file, argc > 3 ? argv[3] : L""};
    IAccessible* client = nullptr;
    // __uuidof: MinGW's import of IID_IAccessible reads garbage under Wine.
    if (SUCCEEDED(AccessibleObjectFromWindow(form, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&client)))) {
        ReadChildren(reading, client, 1);
        client->Release();
    } else {
        std::fprintf(file, "(no accessible object)\n");
    }
    std::fclose(file);
    CoUninitialize();
    return 0;
}

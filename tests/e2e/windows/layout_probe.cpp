// Writes the child controls of the top-level window captioned argv[1] to the file argv[2], one line each:
// class, place in the client area (left top right bottom) and the width of its text in half-width character
// cells (a Chinese character takes two); the first line is the client area's size. For the window checks of
// text fitting its control at each dpi.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int HalfWidthCells(const std::wstring& text) {
    int cells = 0;
    for (wchar_t c : text)
        cells += c >= 0x2E80 ? 2 : 1;
    return cells;
}

struct Listing {
    HWND form;
    FILE* file;
};

BOOL CALLBACK WriteControl(HWND control, LPARAM parameter) {
    const auto& listing = *reinterpret_cast<const Listing*>(parameter);
    // The form's own controls only, not the parts inside them (such as a combo box's edit).
    if (GetParent(control) != listing.form) return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    // Cross-process: WM_GETTEXT is carried over, where GetWindowTextW answers only for top-level windows.
    wchar_t text[512] = {};
    SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    fprintf(listing.file, "%ls %ld %ld %ld %ld %d\n", className, place.left, place.top, place.right,
            place.bottom, HalfWidthCells(text));
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const HWND form = FindWindowW(nullptr, argv[1]);
    if (!form) return 1;
    FILE* file = _wfopen(argv[2], L"wb");
    if (!file) return 2;
    RECT client{};
    GetClientRect(form, &client);
    fprintf(file, "client %ld %ld\n", client.right, client.bottom);
    Listing listing{form, file};
    EnumChildWindows(form, WriteControl, reinterpret_cast<LPARAM>(&listing));
    fclose(file);
    return 0;
}

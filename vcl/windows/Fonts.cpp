// The design's fonts on Win32, in a face the system has.
#include "Fonts.h"

namespace {

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FontInstalled(const std::wstring& face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    const HDC screen = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(screen, &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The design's face where the system has it, else the first Chinese face it has (Wine, for one, ships no
// 宋体), so that no character is drawn as a box.
std::wstring AvailableFace(std::u16string_view design) {
    const std::wstring wanted = WideString(design);
    if (FontInstalled(wanted)) return wanted;
    for (const wchar_t* face : {L"SimSun", L"NSimSun", L"Microsoft YaHei", L"WenQuanYi Micro Hei",
                                L"WenQuanYi Zen Hei", L"Noto Sans CJK SC", L"Droid Sans Fallback"})
        if (FontInstalled(face)) return face;
    return wanted;
}

} // namespace

FontHandle NewFont(const FontDesign& design, int dpi) {
    const std::wstring face = AvailableFace(design.face);
    return FontHandle(CreateFontW(
        -MulDiv(design.height, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, design.underline, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

// Skinned push buttons on Win32: a rounded gradient in the skin's colours, framed, with the caption.
#include "ButtonPainting.h"

namespace {

COLORREF Blend(uint32_t from, uint32_t to, int step, int steps) {
    auto channel = [&](int shift) {
        const int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        return static_cast<BYTE>(a + (b - a) * step / (steps > 1 ? steps - 1 : 1));
    };
    return RGB(channel(16), channel(8), channel(0));
}

} // namespace

void DrawSkinnedButton(const DRAWITEMSTRUCT& item, const Skin& skin, HBRUSH face) {
    const HDC dc = item.hDC;
    const RECT area = item.rcItem;
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool focused = item.itemState & ODS_FOCUS;
    FillRect(dc, &area, face);

    const int height = area.bottom - area.top;
    const HRGN rounded = CreateRoundRectRgn(area.left, area.top, area.right + 1, area.bottom + 1, 10, 10);
    SelectClipRgn(dc, rounded);
    for (int y = 0; y < height; ++y) {
        const COLORREF colour = pressed ? Blend(skin.buttonBottom, skin.buttonTop, y, height)
                                        : Blend(skin.buttonTop, skin.buttonBottom, y, height);
        const RECT line{area.left, area.top + y, area.right, area.top + y + 1};
        const BrushHandle brush(CreateSolidBrush(colour));
        FillRect(dc, &line, brush.get());
    }
    SelectClipRgn(dc, nullptr);
    const HBRUSH frameBrush = CreateSolidBrush(ColorOf(focused ? skin.buttonFocus : skin.buttonBorder));
    FrameRgn(dc, rounded, frameBrush, focused ? 2 : 1, focused ? 2 : 1);
    DeleteObject(frameBrush);
    DeleteObject(rounded);

    const std::u16string caption = WindowText(item.hwndItem);
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorOf(skin.buttonText));
    RECT text = area;
    if (pressed) OffsetRect(&text, 1, 1);
    DrawTextW(dc, Wide(caption), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
}

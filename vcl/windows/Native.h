// The Win32 windows behind the form layer's objects, each held by an owning handle.
#pragma once

#include "../Classes.h"
#include "../Skin.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
struct GdiDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiDeleter>;

// What a control's accessible object says in place of the standard object's: its name where not empty, and
// the role and action of a link.
struct AccessibleOverride {
    std::u16string name;
    bool link = false;
};

// Declared first so that the windows go before the font they use and what their accessible object says.
struct TControl::Native {
    FontHandle font;
    std::unique_ptr<AccessibleOverride> accessible;
    WindowHandle window;
    WindowHandle arrows;              // the spin edit's up-down control
    std::function<void(int)> command; // WM_COMMAND notification code from the control
    std::function<void(int)> step;    // up-down delta
    COLORREF textColor = CLR_INVALID;
    bool handCursor = false;
    const Skin* skin = nullptr;              // set while the control is drawn with a skin
    const ComponentDesign* design = nullptr; // its place and size at 96 dpi, and its own font
    int dropDownRows = 0;                    // a combo box: rows of its list, below its place
    bool fitsText = false;                   // a label: sized to its text
};

class TTimer;

struct TCustomForm::Native {
    FontHandle font;
    WindowHandle window;
    int dpi = 96;
    std::map<UINT_PTR, TTimer*> timers;
    HWND lastFocus = nullptr; // the control that had the focus when the form was last deactivated
    std::optional<Skin> skin;
    BrushHandle faceBrush, editBrush;
    int Scale(int pixels) const { return MulDiv(pixels, dpi, 96); }
};

inline const wchar_t* Wide(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}
inline std::wstring WideString(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string WindowText(HWND window);

// Colours of a skin (0xRRGGBB) as Windows colours (0x00BBGGRR).
inline COLORREF ColorOf(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Paints an owner-drawn push button in the skin's colours.
void DrawSkinnedButton(const DRAWITEMSTRUCT& item, const Skin& skin, HBRUSH face);

// Handles one WM_TIMER of the timer: aims at the next point of its grid, then delivers the event.
void DeliverTimerEvent(TTimer& timer);
FontHandle NewFont(const FontDesign& design, int dpi);
// Has the control answer accessibility's requests for its object with what is given (Accessible.cpp).
void OverrideAccessible(TControl::Native& native, AccessibleOverride what);
// Gives a control the place, size and font of its design at the form's dpi.
void ScaleControl(TControl::Native& native, const TCustomForm::Native& form);

// The Win32 windows behind the form layer's objects, each held by an owning handle.
#pragma once

#include "../Classes.h"
#include "../Skin.h"
#include "Accessible.h"
#include "Win32Basics.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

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

struct TCustomForm::Native {
    FontHandle font;
    WindowHandle window;
    int dpi = 96;
    std::map<UINT_PTR, std::function<void()>> timers; // what each WM_TIMER id runs: its timer's event
    HWND lastFocus = nullptr; // the control that had the focus when the form was last deactivated
    std::optional<Skin> skin;
    BrushHandle faceBrush, editBrush;
    int Scale(int pixels) const { return MulDiv(pixels, dpi, 96); }
};

// Labels, buttons, drop-down boxes and the spin edit as Win32 controls.
#include "../StdCtrls.h"
#include "../AdvSpin.h"
#include "../LabelledBy.h"
#include "Accessible.h"
#include "Fonts.h"
#include "Native.h"
#include "Scaling.h"

#include <commctrl.h>

namespace {

constexpr int kDropDownRows = 16;

// Labels take the size of their text.
void FitToText(HWND label) {
    const std::u16string text = WindowText(label);
    const HDC dc = GetDC(label);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

HWND NewChild(TControl::Native& native, const TCustomForm& owner, const ComponentDesign& design,
              const wchar_t* className, DWORD style, DWORD exStyle = 0) {
    const TCustomForm::Native& form = owner.native();
    if (design.tabOrder >= 0) style |= WS_TABSTOP;
    const std::wstring text = WideString(design.text);
    const HWND window = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0,
                                        0, 0, form.window.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    native.window.reset(window);
    native.design = &design;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&native));
    if (design.font && design.font->color != kDefaultColor) native.textColor = design.font->color;
    return window;
}

HWND Window(const TControl::Native& native) {
    return native.window.get();
}

// The control keeps what its accessible object says for as long as its window lives.
void OverrideAccessible(TControl::Native& native, AccessibleOverride what) {
    native.accessible = std::make_unique<AccessibleOverride>(std::move(what));
    OverrideAccessible(native.window.get(), *native.accessible);
}

} // namespace

void ScaleControl(TControl::Native& native, const TCustomForm::Native& form) {
    const ComponentDesign& design = *native.design;
    const HWND window = native.window.get();
    // The control lets go of its old font before the font is deleted.
    const FontHandle previous = std::move(native.font);
    if (design.font) native.font = NewFont(*design.font, form.dpi);
    SendMessageW(window, WM_SETFONT,
                 reinterpret_cast<WPARAM>(native.font ? native.font.get() : form.font.get()), TRUE);
    SetWindowPos(window, nullptr, form.Scale(design.left), form.Scale(design.top), form.Scale(design.width),
                 form.Scale(design.height) * (1 + native.dropDownRows), SWP_NOZORDER | SWP_NOACTIVATE);
    if (native.fitsText) FitToText(window);
    // The up-down takes its place inside the edit's again, narrowing it.
    if (native.arrows) SendMessageW(native.arrows.get(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(window), 0);
}

TControl::TControl(TCustomForm& owner, const ComponentDesign& design)
    : TComponent(owner, design), native_(std::make_unique<Native>()) {}

TControl::~TControl() = default;

TLabel::TLabel(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    NewChild(*native_, owner, design, L"STATIC", SS_LEFT | SS_NOTIFY | SS_NOPREFIX);
    native_->handCursor = design.handCursor;
    // The hand cursor marks the label as a link, for assistive technology as for the eye.
    if (design.handCursor) OverrideAccessible(*native_, {.name = {}, .link = true});
    native_->fitsText = true;
    native_->command = [this](int code) {
        if (code == STN_CLICKED) Click();
    };
    ScaleControl(*native_, owner.native());
}

std::u16string TLabel::Caption() const {
    return WindowText(Window(*native_));
}

// Windows' standard accessible object names a control that has no caption of its own by the label just
// before it in the z-order (the creation order): the control's first label moves there, which also has a
// screen reader's review meet the label first. Labels are no tab stops, so the tab order stays as it was.
// Only one label can stand there, and Windows' object names some controls (combo boxes under Wine) by their
// text instead, so the control's own object gives the name its labels say.
void NameByLabels(TControl& control, const std::vector<const TLabel*>& labels, std::u16string_view name) {
    const HWND window = Window(control.native()), label = Window(labels.front()->native());
    if (const HWND before = GetWindow(window, GW_HWNDPREV); before != label)
        SetWindowPos(label, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    OverrideAccessible(control.native(), {.name = std::u16string(name)});
}

TButton::TButton(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    NewChild(*native_, owner, design, L"BUTTON", BS_PUSHBUTTON);
    ScaleControl(*native_, owner.native());
    native_->command = [this](int code) {
        if (code == BN_CLICKED) Click();
    };
}

std::u16string TButton::Caption() const {
    return WindowText(Window(*native_));
}

void TButton::SetCaption(std::u16string_view caption) {
    const std::wstring text = WideString(caption);
    SetWindowTextW(Window(*native_), text.c_str());
}

TComboBox::TComboBox(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    const HWND combo =
        NewChild(*native_, owner, design, L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
    native_->dropDownRows = kDropDownRows;
    ScaleControl(*native_, owner.native());
    for (std::u16string_view row : design.items)
        AddItem(row);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

std::u16string TComboBox::Text() const {
    return WindowText(Window(*native_));
}

void TComboBox::SetText(std::u16string_view text) {
    const std::wstring wide = WideString(text);
    SetWindowTextW(Window(*native_), wide.c_str());
}

void TComboBox::AddItem(std::u16string_view row) {
    const std::wstring wide = WideString(row);
    SendMessageW(Window(*native_), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

int TComboBox::ItemCount() const {
    return static_cast<int>(SendMessageW(Window(*native_), CB_GETCOUNT, 0, 0));
}

std::u16string TComboBox::Item(int index) const {
    const HWND combo = Window(*native_);
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return std::u16string(text.begin(), text.end());
}

int TComboBox::ItemIndex() const {
    return static_cast<int>(SendMessageW(Window(*native_), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
    SendMessageW(Window(*native_), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

TAdvSpinEdit::TAdvSpinEdit(TCustomForm& owner, const ComponentDesign& design) : TControl(owner, design) {
    NewChild(*native_, owner, design, L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    // The arrows sit inside the edit's place, which the up-down control narrows to make room.
    native_->arrows.reset(
        CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0,
                        0, 0, 0, owner.native().window.get(), nullptr, GetModuleHandleW(nullptr), nullptr));
    const HWND arrows = native_->arrows.get();
    SetWindowLongPtrW(arrows, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native_.get()));
    SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(-100), 100);
    ScaleControl(*native_, owner.native());
    native_->step = [this](int delta) { Step(delta); };
}

std::u16string TAdvSpinEdit::Text() const {
    return WindowText(Window(*native_));
}

void TAdvSpinEdit::SetText(std::u16string_view text) {
    const std::wstring wide = WideString(text);
    SetWindowTextW(Window(*native_), wide.c_str());
}

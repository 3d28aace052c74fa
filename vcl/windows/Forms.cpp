// Forms, the message loop and the error box on Win32.
#include "../Forms.h"
#include "../Platform.h"
#include "ButtonPainting.h"
#include "Fonts.h"
#include "Native.h"
#include "Scaling.h"

#include <commctrl.h>

#include <utility>

namespace {

constexpr wchar_t kFormClass[] = L"TimedKeyForm";

TControl::Native* ControlOf(HWND window) {
    return reinterpret_cast<TControl::Native*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Focuses control when it is still one of the form's, else the form's first control in tab order.
void FocusControl(HWND form, HWND control) {
    if (!control || !IsWindow(control) || !IsChild(form, control))
        control = GetNextDlgTabItem(form, nullptr, FALSE);
    if (control) SetFocus(control);
}

// A move to a monitor of another scale: the fonts and the controls' places follow the new dpi, as they
// were set for the dpi the form started at, and the window takes the rectangle the system suggests.
void RescaleForm(TForm& form, int dpi, const RECT& suggested) {
    TCustomForm::Native& native = form.native();
    native.dpi = dpi;
    // Deleted only once every control has taken the new font.
    const FontHandle previous = std::exchange(native.font, NewFont(form.Design().font, dpi));
    for (const auto& component : form.Components())
        if (auto* control = dynamic_cast<TControl*>(component.get())) ScaleControl(control->native(), native);
    SetWindowPos(native.window.get(), nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form =
        static_cast<TForm*>(reinterpret_cast<TCustomForm*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
    switch (message) {
    case WM_COMMAND:
        if (auto* control = lParam ? ControlOf(reinterpret_cast<HWND>(lParam)) : nullptr;
            control && control->command)
            control->command(HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS) break;
        if (auto* control = ControlOf(header->hwndFrom); control && control->step)
            control->step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        return TRUE; // the text is the value: the up-down keeps no position of its own
    }
    case WM_CTLCOLORSTATIC: {
        auto* control = ControlOf(reinterpret_cast<HWND>(lParam));
        const bool skinned = control && control->skin && form;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        if (control && control->textColor != CLR_INVALID)
            SetTextColor(dc, control->textColor);
        else
            SetTextColor(dc, skinned ? ColorOf(control->skin->text) : GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(skinned ? form->native().faceBrush.get()
                                                 : GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        // The combo box's edit and list are its children: the skin is looked up on the combo box itself.
        auto* control = ControlOf(reinterpret_cast<HWND>(lParam));
        if (!control) control = ControlOf(GetParent(reinterpret_cast<HWND>(lParam)));
        if (!control || !control->skin || !form) break;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, ColorOf(control->skin->text));
        SetBkColor(dc, ColorOf(control->skin->editBackground));
        return reinterpret_cast<LRESULT>(form->native().editBrush.get());
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        auto* control = ControlOf(item.hwndItem);
        if (item.CtlType != ODT_BUTTON || !control || !control->skin || !form) break;
        DrawSkinnedButton(item, *control->skin, form->native().faceBrush.get());
        return TRUE;
    }
    case WM_ERASEBKGND:
        if (form && form->native().skin) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, form->native().faceBrush.get());
            return 1;
        }
        break;
    case WM_SETCURSOR:
        if (auto* control = ControlOf(reinterpret_cast<HWND>(wParam)); control && control->handCursor) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (form) {
            const auto& timers = form->native().timers;
            // A copy, as the event may take its own timer away.
            if (auto it = timers.find(wParam); it != timers.end()) std::function<void()>(it->second)();
        }
        return 0;
    case WM_ACTIVATE:
        // Top-level windows do not keep their focused control across activation: remember it on the way
        // out, and give it back (or the first control in tab order) on the way in.
        if (!form) break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (const HWND focus = GetFocus(); focus && IsChild(window, focus))
                form->native().lastFocus = focus;
            return 0;
        }
        FocusControl(window, form->native().lastFocus);
        return 0;
    case WM_DPICHANGED:
        if (!form) break;
        RescaleForm(*form, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY:
        if (form && form == Application->MainForm()) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterFormClass() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = FormProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
        wc.hIconSm = wc.hIcon;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kFormClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

int ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;

} // namespace

TCustomForm::TCustomForm(const FormDesign& design) : native_(std::make_unique<Native>()) {
    RegisterFormClass();
    native_->dpi = ScreenDpi();
    RECT frame{0, 0, native_->Scale(design.clientWidth), native_->Scale(design.clientHeight)};
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
    const std::wstring caption = WideString(design.caption);
    native_->window.reset(CreateWindowExW(0, kFormClass, caption.c_str(), kFormStyle, CW_USEDEFAULT,
                                          CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    SetWindowLongPtrW(native_->window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    native_->font = NewFont(design.font, native_->dpi);
}

TCustomForm::~TCustomForm() = default;

TForm::~TForm() {
    SetWindowLongPtrW(native_->window.get(), GWLP_USERDATA, 0);
    components_.clear();
}

std::u16string TForm::Caption() const {
    return WindowText(native_->window.get());
}

void TForm::Show() {
    const HWND window = native_->window.get();
    RECT area{}, frame{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    FocusControl(window, nullptr);
}

void TForm::Close() {
    PostMessageW(native_->window.get(), WM_CLOSE, 0, 0);
}

void RunMessageLoop(TForm& mainForm) {
    const HWND window = mainForm.native().window.get();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives Tab and the arrow keys their usual moving between the form's controls.
        if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window is gone; the handle must not be destroyed a second time.
    mainForm.native().window.release();
}

void ShowPlatformMessageBox(std::u16string_view title, std::u16string_view text, MessageIcon icon) {
    const std::wstring caption = WideString(title), message = WideString(text);
    MessageBoxW(GetActiveWindow(), message.c_str(), caption.c_str(),
                MB_OK | (icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONWARNING));
}

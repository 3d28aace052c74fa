// Skins on Win32: skin brushes for the form, labels and edits, and push buttons made owner-drawn.
#include "../SkinPainting.h"
#include "Native.h"

void ApplySkin(TCustomForm::Native& form, const Skin& skin, std::span<const SkinnedControl> controls) {
    form.skin = skin;
    form.faceBrush.reset(CreateSolidBrush(ColorOf(skin.face)));
    form.editBrush.reset(CreateSolidBrush(ColorOf(skin.editBackground)));
    for (const SkinnedControl& control : controls) {
        control.native.skin = &*form.skin;
        if (control.kind == ComponentKind::Button) {
            const HWND button = control.native.window.get();
            SetWindowLongPtrW(button, GWL_STYLE,
                              (GetWindowLongPtrW(button, GWL_STYLE) & ~0xFL) | BS_OWNERDRAW);
        }
    }
    InvalidateRect(form.window.get(), nullptr, TRUE);
}

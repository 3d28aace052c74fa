// Skins on Qt: the form's palette and a style sheet on each skinned control.
#include "../Skin.h"
#include "../SkinPainting.h"
#include "Native.h"

#include <QPalette>

namespace {

QString Css(uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

QString ButtonSheet(const Skin& skin) {
    return QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 5px;"
                          " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, stop:1 %4); }"
                          "QPushButton:focus { border: 2px solid %5; }"
                          "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                          " stop:0 %4, stop:1 %3); }")
        .arg(Css(skin.buttonText), Css(skin.buttonBorder), Css(skin.buttonTop), Css(skin.buttonBottom),
             Css(skin.buttonFocus));
}

QString EditSheet(const Skin& skin, const char* type) {
    return QStringLiteral("%1 { color: %2; background: %3; border: 1px solid %4; border-radius: 3px;"
                          " padding-left: 2px; }")
        .arg(QLatin1String(type), Css(skin.text), Css(skin.editBackground), Css(skin.editBorder));
}

// Styled spin boxes lose their native arrows: draw them as small triangles in the skin's colours.
QString SpinSheet(const Skin& skin) {
    return EditSheet(skin, "QAbstractSpinBox") +
           QStringLiteral(
               "QAbstractSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right;"
               " width: 16px; height: 11px; background: %1; border-left: 1px solid %2; }"
               "QAbstractSpinBox::down-button { subcontrol-origin: border;"
               " subcontrol-position: bottom right; width: 16px; height: 11px; background: %3;"
               " border-left: 1px solid %2; }"
               "QAbstractSpinBox::up-arrow { width: 0; height: 0; border-left: 4px solid transparent;"
               " border-right: 4px solid transparent; border-bottom: 5px solid %4; }"
               "QAbstractSpinBox::down-arrow { width: 0; height: 0; border-left: 4px solid transparent;"
               " border-right: 4px solid transparent; border-top: 5px solid %4; }")
               .arg(Css(skin.buttonTop), Css(skin.editBorder), Css(skin.buttonBottom), Css(skin.buttonText));
}

} // namespace

void ApplySkin(TCustomForm::Native& form, const Skin& skin, std::span<const SkinnedControl> controls) {
    QWidget& window = *form.window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(skin.face));
    palette.setColor(QPalette::WindowText, QColor::fromRgb(skin.text));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    for (const SkinnedControl& control : controls) {
        if (!control.native.widget) continue;
        QWidget& widget = *control.native.widget;
        if (control.kind == ComponentKind::Button)
            widget.setStyleSheet(ButtonSheet(skin));
        else if (control.kind == ComponentKind::ComboBox)
            widget.setStyleSheet(EditSheet(skin, "QComboBox"));
        else if (control.kind == ComponentKind::SpinEdit)
            widget.setStyleSheet(SpinSheet(skin));
        widget.setProperty("skinned", true);
    }
}

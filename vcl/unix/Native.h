// The Qt widgets behind the form layer's objects.
#pragma once

#include "../Classes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

struct TControl::Native {
    QPointer<QWidget> widget;
};

struct TCustomForm::Native {
    std::unique_ptr<QWidget> window;
};

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQString(const QString& text) {
    return text.toStdU16String();
}

// The font of a design row, or of the form when the row has none.
QFont DesignFont(const FontDesign& font);

// The key box's padded rows line up on Linux, where the design's face is missing: their "=" at one x, and the
// open list shows each row whole.
#include "Unit_main.h"
#include "unix/Native.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Where none of the form's faces is installed (a build root with no CJK font at all), Qt takes whatever face
// it has, and how the rows line up there says nothing of the program.
bool AnyFaceInstalled(const QFont& font) {
    const QStringList installed = QFontDatabase::families();
    const QStringList wanted = font.families();
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const QString& face) { return installed.contains(face); });
}

TEST(KeyRowsFont, PaddedRowsPutTheirEqualsSignAtOneX) {
    const ApplicationOwner application;
    Application->CreateForm(Form_main);
    auto& combo = *static_cast<QComboBox*>(Form_main->cbb1->native().widget.data());
    // The rows as the list shows them and as the edit field shows the one picked.
    for (const QFont& font : {combo.view()->font(), combo.lineEdit()->font()}) {
        if (!AnyFaceInstalled(font))
            GTEST_SKIP() << "none of the faces " << font.families().join(", ").toStdString()
                         << " is installed";
        const QFontMetricsF metrics(font);
        std::optional<qreal> first;
        int padded = 0;
        QStringList astray;
        for (int row = 0; row < combo.count(); ++row) {
            const QString text = combo.itemText(row);
            // The rows padded with blanks to the same length before their "= $".
            if (!text.contains(QStringLiteral(" = $"))) continue;
            ++padded;
            const qreal x = metrics.horizontalAdvance(text.left(text.indexOf(u'=')));
            if (!first) first = x;
            if (x != *first) astray << QStringLiteral("%1 at %2").arg(text).arg(x);
        }
        EXPECT_EQ(padded, 73);
        EXPECT_TRUE(astray.isEmpty())
            << "in " << QFontInfo(font).family().toStdString() << ", '=' at " << *first
            << " in the first row, but: " << astray.join(", ").toStdString();
    }
}

TEST(KeyRowsFont, TheOpenListShowsEveryRowWhole) {
    const ApplicationOwner application;
    Application->CreateForm(Form_main);
    Form_main->Show();
    auto& combo = *static_cast<QComboBox*>(Form_main->cbb1->native().widget.data());
    combo.showPopup();
    const QAbstractItemView& list = *combo.view();
    // The width the list's rows ask for, the widest one's; a narrower list cuts them short.
    EXPECT_GE(list.viewport()->width(), list.sizeHintForColumn(0))
        << "the box is " << combo.width() << " wide";
    combo.hidePopup();
}

} // namespace

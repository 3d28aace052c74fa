// Forms, the message loop and the error box on Qt.
#include "../Forms.h"
#include "../Platform.h"
#include "Native.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QScreen>

QFont DesignFont(const FontDesign& design) {
    QFont font(ToQString(design.face));
    // The design's face (宋体, also known as SimSun) is rarely there on Linux. Its Latin letters are
    // fixed-pitch, and the key rows are padded with blanks to line up in it: the faces behind it are the
    // fixed-pitch CJK ones of Debian's Chinese font packages, so the rows still line up. Where none is
    // installed, fontconfig fills in any CJK face there is.
    font.setFamilies({ToQString(design.face), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei Mono")});
    font.setPixelSize(design.height);
    font.setUnderline(design.underline);
    return font;
}

TCustomForm::TCustomForm(const FormDesign& design) : native_(std::make_unique<Native>()) {
    // A sizeable frame with the system menu and close button only.
    native_->window =
        std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget& window = *native_->window;
    window.setObjectName(QString::fromUtf8(design.name.data(), static_cast<qsizetype>(design.name.size())));
    window.setWindowTitle(ToQString(design.caption));
    window.setFont(DesignFont(design.font));
    window.resize(design.clientWidth, design.clientHeight);
}

TCustomForm::~TCustomForm() = default;

TForm::~TForm() {
    components_.clear();
}

std::u16string TForm::Caption() const {
    return FromQString(native_->window->windowTitle());
}

void TForm::Show() {
    QWidget& window = *native_->window;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.show();
}

void TForm::Close() {
    native_->window->close();
}

void RunMessageLoop(TForm&) {
    QApplication::exec();
}

void ShowPlatformMessageBox(std::u16string_view title, std::u16string_view text, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    ToQString(title), ToQString(text), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

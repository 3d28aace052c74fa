// A Qt window that logs each key event reaching it, as the X receiver does: "<epoch ms> <press|release>
#include "epoch_clock.h"

// <key name> <XKB keycode>". Run on Wayland, it is a native Wayland client of the compositor.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <cstdio>

namespace {

class KeyLogger : public QWidget {
  public:
    explicit KeyLogger(std::FILE* log) : log_(log) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override { Log("press", event); }
    void keyReleaseEvent(QKeyEvent* event) override { Log("release", event); }

  private:
    void Log(const char* what, const QKeyEvent* event) {
        const QByteArray name = QKeySequence(event->key()).toString().toUtf8();
        // The compositor's repeat would show as extra presses; mark it so that a check can tell.
        std::fprintf(log_, "%.3f %s%s %s %u\n", EpochMilliseconds(), what,
                     event->isAutoRepeat() ? "-repeat" : "", name.isEmpty() ? "NoSymbol" : name.constData(),
                     event->nativeScanCode());
        std::fflush(log_);
    }
    std::FILE* log_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOG_FILE WINDOW_TITLE\n", argv[0]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log) {
        std::perror(argv[1]);
        return 1;
    }
    KeyLogger window(log);
    window.setWindowTitle(QString::fromLocal8Bit(argv[2]));
    window.resize(300, 120);
    window.show();
    return QApplication::exec();
}

// A Qt window that logs each key event reaching it, as the X receiver does: "<epoch ms> <press|release>
// <key name> <XKB keycode>". Run on Wayland, it is a native Wayland client of the compositor. With a third
// argument "shown-on-input" the window shows only when a line arrives on standard input, and shows anew at
// each line: a compositor that gives a new window the focus (mutter) then gives it to the receiver at a
// moment of the test's choosing, with no start-up in between. A line "hide" only hides it, and the compositor
// gives the focus back to the window that had it before.
#include "epoch_clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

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
    const bool shownOnInput = argc == 4 && std::strcmp(argv[3], "shown-on-input") == 0;
    if (argc != 3 && !shownOnInput) {
        std::fprintf(stderr, "usage: %s LOG_FILE WINDOW_TITLE [shown-on-input]\n", argv[0]);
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
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(shownOnInput);
    QObject::connect(&input, &QSocketNotifier::activated, [&window, &input] {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        window.hide();
        if (std::string_view(buffer, static_cast<size_t>(got)) != "hide\n") window.show();
    });
    if (!shownOnInput) window.show();
    return QApplication::exec();
}

// Process entry on Linux: sets Qt up for the session, starts it, then the program.
#include "../Entry.h"
#include "app_id.h"
#include "compositor_globals.h"
#include "program_icon.h"
#include "window_frame.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVersionNumber>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// On a Wayland session the window runs natively on Wayland, with X (XWayland) as the fallback; Qt would
// otherwise pick X whenever the session type is not given. Its frame is the compositor's where the compositor
// draws frames; Qt's own frame costs the GL drivers before Qt 6.8, so where the compositor draws none the
// window goes to XWayland, whose window manager draws one. Settings the user made stay theirs; these are made
// for this process alone.
void SetUpQtForTheSession() {
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    WindowFrameFacts facts{
        .waylandSession =
            IsSet("WAYLAND_DISPLAY") || (sessionType && std::string_view(sessionType) == "wayland"),
        .platform = IsSet("QT_QPA_PLATFORM") ? std::optional<std::string>(std::getenv("QT_QPA_PLATFORM"))
                                             : std::nullopt,
        .decorationSettingGiven = IsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"),
        .compositorDecorates = std::nullopt,
        .ownFrameLoadsGl = QLibraryInfo::version() < QVersionNumber(6, 8),
        .xDisplay = IsSet("DISPLAY"),
    };
    if (WaylandFirst(facts) && IsSet("WAYLAND_DISPLAY"))
        facts.compositorDecorates = CompositorOffers("zxdg_decoration_manager_v1");
    const WindowFrameChoice choice = ChooseWindowFrame(facts);
    if (choice.platform) setenv("QT_QPA_PLATFORM", choice.platform->c_str(), 1);
    if (choice.disableOwnDecoration) setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
}

// Qt, finding no display, aborts with a core dump and advice to reinstall; say what is missing instead. A
// platform the user names (such as offscreen) may need no display at all.
bool DisplayNamed() {
    return IsSet("WAYLAND_DISPLAY") || IsSet("DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (!DisplayNamed()) {
        std::fputs("timedkey needs an X or Wayland display (DISPLAY or WAYLAND_DISPLAY is not set): "
                   "start it from a desktop session.\n",
                   stderr);
        return 1;
    }
    SetUpQtForTheSession();
    QApplication application(argc, argv);
    // The Wayland app id, by which the desktop finds the program's desktop file (its name and icon).
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kAppId.data(), kAppId.size()));
    // Every window of the program carries its icon, which X11 window managers show (Wayland's take it from
    // the desktop file).
    QApplication::setWindowIcon(ProgramIcon());
    // Qt's own texts (the message boxes' buttons) in the user's language, as Windows gives them in its own. A
    // language Qt has no texts for, or none installed (Debian's qt6-translations-l10n), keeps Qt's English.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    return ProgramMain();
}

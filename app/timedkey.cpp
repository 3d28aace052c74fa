// The program: create the main window and run until it is closed.
#include "Entry.h"
#include "Unit_main.h"
#include "keyinput.h"
#include "trace.h"

int ProgramMain() {
    // Before anything it would tell of.
    StartTraceFromEnvironment();
    // First, so that a virtual keyboard is there, and taken in by the display server, well before a run. It
    // goes before the toolkit does, which outlives this function.
    const std::unique_ptr<KeyInput> keyInput = StartKeyInput();
    Application->CreateForm(Form_main);
    // Where keys cannot reach every program (a Wayland desktop without the key device), the user learns it
    // once, over the window, before relying on a run.
    if (const std::u16string notice = keyInput->Notice(); !notice.empty()) {
        Form_main->Show();
        Application->ShowNotice(notice);
    }
    // A desktop that withdraws its permission while the program runs is told the same way.
    keyInput->OnLaterNotice([](const std::u16string& text) { Application->ShowNotice(text); });
    Application->Run();
    return 0;
}

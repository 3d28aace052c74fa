// The program: create the main window and run until it is closed.
#include "Entry.h"
#include "Unit_main.h"
#include "keyinput.h"
#include "trace.h"

int ProgramMain() {
    // Before anything it would tell of.
    StartTraceFromEnvironment();
    // The application and its forms live as long as this function: nothing reaches them before or after.
    // Should the platform end the process inside the message loop (the display went away), they are not torn
    // down after the platform that holds their windows.
    const ApplicationOwner application;
    Application->TraceError = [](std::string_view reason) { Trace("error report: " + std::string(reason)); };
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

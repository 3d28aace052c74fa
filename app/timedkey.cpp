// The program: create the main window and run until it is closed.
#include "Entry.h"
#include "Unit_main.h"

int ProgramMain() {
    Application->CreateForm(Form_main);
    Application->Run();
    return 0;
}

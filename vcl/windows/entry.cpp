// Process entry on Windows: the Unicode GUI entry point.
#include "../Entry.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return ProgramMain();
}

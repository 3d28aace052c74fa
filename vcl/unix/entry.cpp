// Process entry on Linux: starts Qt, then the program.
#include "../Entry.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return ProgramMain();
}

// On Windows keybd_event always reaches the system's input stream: nothing to tell the user.
#include "../keyinput.h"

std::u16string KeyInputNotice() {
    return {};
}

// On Windows keybd_event always reaches the system's input stream, and the receiving window's own layout
// decides what a virtual key types: nothing to set up, nothing withdrawn, and nothing to tell the user.
#include "../keyinput.h"

void StartKeyInput() {}

void KeyInputRunStarts() {}

std::u16string KeyInputNotice() {
    return {};
}

void OnLaterKeyInputNotice(std::function<void(const std::u16string&)>) {}

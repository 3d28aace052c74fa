// On Windows keybd_event always reaches the system's input stream, and the receiving window's own layout
// decides what a virtual key types: nothing to set up, nothing withdrawn, and nothing to tell the user.
#include "../keyinput.h"

namespace {

class SystemKeyInput : public KeyInput {
  public:
    std::u16string Notice() const override { return {}; }
    void OnLaterNotice(std::function<void(const std::u16string&)>) override {}
};

} // namespace

std::unique_ptr<KeyInput> StartKeyInput() {
    return std::make_unique<SystemKeyInput>();
}

void KeyInputRunStarts() {}

// The XTest key route: key events through the X server's test extension, to the focused X window.
#include "key_sender.h"

#include "../keytables.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A lost X server ends the process at once: nothing is left to deliver keys to, and running the exit
// handlers against a dead connection would only fail again inside them.
int ExitAtOnce(Display*) {
    _exit(1);
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// One connection for the life of the process, opened at the first key event. A keysym that the keymap
// lacks is bound to a spare keycode while it is in use; the binding is undone before a different keysym
// needs the spare keycode, and when the process ends. Undoing it at once, right after the key-up, would
// race the receiving client, which reads the keymap lazily and could see the restored one.
class XTestSender : public KeySender {
  public:
    // Connects at start-up and looks up one key, so the first press is not delayed by loading the keymap
    // and the keysym names. Without a display yet, the first key event connects instead.
    XTestSender() {
        try {
            KeycodeFor(Connection(), XStringToKeysym("Return"));
        } catch (const std::exception&) {
        }
    }
    ~XTestSender() override {
        // The toolkit may have put its own handler in place since; at exit ours must hold.
        XSetIOErrorHandler(ExitAtOnce);
        RestoreSpare();
    }

    void Send(uint8_t virtualKey, bool down) override {
        const std::string_view name = KeysymNameOfVirtualKey(virtualKey);
        if (name.empty()) throw std::runtime_error("virtual key has no X keysym");
        Display* display = Connection();
        const KeySym keysym = XStringToKeysym(std::string(name).c_str());
        if (keysym == NoSymbol) throw std::runtime_error("unknown X keysym");
        const KeyCode keycode = KeycodeFor(display, keysym);
        XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
        XFlush(display);
    }

  private:
    Display* Connection() {
        if (!display_) {
            XSetIOErrorHandler(ExitAtOnce);
            display_.reset(XOpenDisplay(nullptr));
            if (!display_) throw std::runtime_error("cannot open the X display");
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            if (!XTestQueryExtension(display_.get(), &eventBase, &errorBase, &major, &minor))
                throw std::runtime_error("the X server has no XTest extension");
        }
        return display_.get();
    }

    KeyCode KeycodeFor(Display* display, KeySym keysym) {
        if (spare_ != 0 && boundKeysym_ == keysym) return spare_;
        if (const KeyCode existing = XKeysymToKeycode(display, keysym); existing != 0) return existing;
        RestoreSpare();
        spare_ = FindSpareKeycode(display);
        if (spare_ == 0) throw std::runtime_error("no spare keycode to bind the keysym to");
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(display, spare_, 2, symbols, 1);
        XSync(display, False);
        boundKeysym_ = keysym;
        return spare_;
    }

    // The highest keycode that has no keysym at all.
    static KeyCode FindSpareKeycode(Display* display) {
        int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
        const int count = maxKeycode - minKeycode + 1;
        std::unique_ptr<KeySym, int (*)(void*)> map(
            XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &perKeycode), XFree);
        if (!map) return 0;
        for (int keycode = maxKeycode; keycode >= minKeycode; --keycode) {
            const KeySym* row = map.get() + (keycode - minKeycode) * perKeycode;
            bool empty = true;
            for (int i = 0; i < perKeycode; ++i)
                empty = empty && row[i] == NoSymbol;
            if (empty) return static_cast<KeyCode>(keycode);
        }
        return 0;
    }

    void RestoreSpare() {
        if (spare_ == 0 || !display_) return;
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_.get(), spare_, 1, &none, 1);
        XSync(display_.get(), False);
        spare_ = 0;
        boundKeysym_ = NoSymbol;
    }

    std::unique_ptr<Display, DisplayCloser> display_;
    KeyCode spare_ = 0;
    KeySym boundKeysym_ = NoSymbol;
};

} // namespace

std::unique_ptr<KeySender> NewXTestSender() {
    return std::make_unique<XTestSender>();
}

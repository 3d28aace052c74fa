// The XTest key route: key events through the X server's test extension, to the focused X window.
#include "key_senders.h"

#include "key_places.h"
#include "keytables.h"
#include "session_keymap.h"
#include "trace.h"
#include "whole_presses.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace {

// A lost X server ends the process at once: nothing is left to deliver keys to, and running the exit
// handlers against a dead connection would only fail again inside them. The trace says why it ended.
int ExitAtOnce(Display*) {
    Trace("the X server's connection is lost: the program ends");
    _exit(1);
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// One connection for the life of the process. Virtual keys press the keys of key_places.h's rule on the
// server's keymap, taken at each run's start and again whenever the server reports a change of it. A keysym
// that no key carries is bound to a spare keycode while it is in use; the binding is undone before a
// different keysym needs the spare keycode, and when the process ends, but only while the spare still
// carries it: a new keymap may have put a key of its own there. Undoing it at once, right after the key-up,
// would race the receiving client, which reads the keymap lazily and could see the restored one. A press
// goes out whole, down and up in one write, so that no key-down reaches the server without its key-up.
// Xvfb (Xorg 21.1.7) was seen to hold nothing once an XTest client killed after its key-down was gone
// (XQueryKeymap), but that is one server, not a rule to rely on for every X server.
class XTestSender : public KeySender {
  public:
    // Connects at start-up, so the first press is not delayed by it, and a display that cannot be had fails
    // the route's setting up with its reason, as the other routes' failures do.
    XTestSender() { Connection(); }
    ~XTestSender() override {
        // The toolkit may have put its own handler in place since; at exit ours must hold.
        XSetIOErrorHandler(ExitAtOnce);
        RestoreSpare();
    }

    void TakeKeymapInForce() override {
        Display* display = Connection();
        TakeMappingNotices(display);
        RestoreSpare();
        TakeServerKeymap();
    }

    uint16_t Send(uint8_t virtualKey, bool down) override {
        Display* display = Connection();
        if (TakeMappingNotices(display) || !keymapTaken_) TakeServerKeymap();
        KeyCode keycode = places_[virtualKey] <= 255 ? static_cast<KeyCode>(places_[virtualKey]) : 0;
        if (keycode == 0) {
            const std::string_view name = KeysymNameOfVirtualKey(virtualKey);
            if (name.empty()) throw KeyRouteError("virtual key has no X keysym");
            const KeySym keysym = XStringToKeysym(std::string(name).c_str());
            if (keysym == NoSymbol) throw KeyRouteError("unknown X keysym");
            keycode = SpareFor(display, keysym);
        }
        presses_.Take(keycode, down, [display](uint16_t key, KeyAction action) {
            const auto code = static_cast<KeyCode>(key);
            if (action != KeyAction::Up) XTestFakeKeyEvent(display, code, True, CurrentTime);
            if (action != KeyAction::Down) XTestFakeKeyEvent(display, code, False, CurrentTime);
            XFlush(display);
        });
        return keycode;
    }

  private:
    Display* Connection() {
        if (!display_) {
            XSetIOErrorHandler(ExitAtOnce);
            display_.reset(XOpenDisplay(nullptr));
            if (!display_) throw KeyRouteError("cannot open the X display");
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            if (!XTestQueryExtension(display_.get(), &eventBase, &errorBase, &major, &minor))
                throw KeyRouteError("the X server has no XTest extension");
            // Xlib speaks XKB with the server, which then tells of keymap changes by XKB events only, and
            // only to clients that ask for them.
            int opcode = 0;
            major = XkbMajorVersion;
            minor = XkbMinorVersion;
            if (XkbQueryExtension(display_.get(), &opcode, &xkbEventBase_, &errorBase, &major, &minor))
                XkbSelectEvents(display_.get(), XkbUseCoreKbd, kKeymapEvents, kKeymapEvents);
        }
        return display_.get();
    }

    // Whether the server has told of a keymap change since the last look.
    bool TakeMappingNotices(Display* display) const {
        bool changed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                changed = changed || event.xmapping.request != MappingPointer;
            }
            changed = changed || (xkbEventBase_ >= 0 && event.type == xkbEventBase_);
        }
        return changed;
    }

    void TakeServerKeymap() {
        const XkbContext context = NewXkbContext();
        const XkbKeymap keymap = XServerKeymap(context.get());
        TraceKeymapTaken(keymap.get(), "the X server");
        places_ = keymap ? KeyPlacesOfKeymap(keymap.get()) : KeyPlaceTable{};
        keymapTaken_ = true;
    }

    KeyCode SpareFor(Display* display, KeySym keysym) {
        if (SpareCarries(display, keysym)) return spare_;
        RestoreSpare();
        spare_ = FindSpareKeycode(display);
        if (spare_ == 0) throw KeyRouteError("no spare keycode to bind the keysym to");
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(display, spare_, 2, symbols, 1);
        XSync(display, False);
        boundKeysym_ = keysym;
        return spare_;
    }

    // Whether the spare keycode is bound and carries the keysym in the keymap the server has now.
    bool SpareCarries(Display* display, KeySym keysym) const {
        if (spare_ == 0 || boundKeysym_ != keysym) return false;
        int perKeycode = 0;
        std::unique_ptr<KeySym, int (*)(void*)> row(XGetKeyboardMapping(display, spare_, 1, &perKeycode),
                                                    XFree);
        return row && perKeycode > 0 && row.get()[0] == keysym;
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

    // Empties the spare keycode again where it still carries the bound keysym; a keymap that has replaced
    // the binding since is left as it is.
    void RestoreSpare() {
        if (spare_ == 0 || !display_) return;
        if (SpareCarries(display_.get(), boundKeysym_)) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(display_.get(), spare_, 1, &none, 1);
            XSync(display_.get(), False);
        }
        spare_ = 0;
        boundKeysym_ = NoSymbol;
    }

    static constexpr unsigned kKeymapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;

    std::unique_ptr<Display, DisplayCloser> display_;
    int xkbEventBase_ = -1;
    KeyPlaceTable places_{};
    bool keymapTaken_ = false;
    KeyCode spare_ = 0;
    KeySym boundKeysym_ = NoSymbol;
    WholePresses presses_;
};

} // namespace

std::unique_ptr<KeySender> NewXTestSender() {
    return std::make_unique<XTestSender>();
}

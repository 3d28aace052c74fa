// The virtual-keyboard key route of wlroots compositors (sway, Hyprland, river, labwc, wayfire): a keyboard
// of the program's own on the seat, through zwp_virtual_keyboard_v1, which asks for no rights.
#include "key_senders.h"
#include "route_probes.h"

#include "keymap_in_force.h"
#include "keymap_with_key.h"
#include "trace.h"
#include "unique_fd.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland_seat.h"
#include "whole_presses.h"

#include <sys/mman.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct RemoveKeyboard {
    void operator()(zwp_virtual_keyboard_v1* keyboard) const { zwp_virtual_keyboard_v1_destroy(keyboard); }
};
using VirtualKeyboard = std::unique_ptr<zwp_virtual_keyboard_v1, RemoveKeyboard>;

// Key events carry milliseconds of one clock of the keyboard's own choosing.
uint32_t Milliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Where the seat has had no keyboard yet, nobody's typing depends on its keymap: the keymap in force.
std::string KeymapInForceText() {
    const XkbContext context = NewXkbContext();
    const XkbKeymap keymap = KeymapInForce(context.get());
    if (!keymap) return {};
    const std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), free);
    return text ? text.get() : "";
}

// The keyboard goes with the process: the compositor removes it when the connection ends, however the
// process ends, and with it any key it holds. A press goes out whole, down and up in one message, so none
// is held in between anyway. A compositor hands each client the keymap of the keyboard typed on last, and a
// key is read with the keymap of the keyboard it comes from; so each press is pressed on the seat's own
// keymap, where it has a key for the virtual key, or on the seat's keymap with the key added (a keymap of a
// program that types only a few keys, such as wtype's, may have none): the user's own keys then type in the
// focused window what they typed before. The seat's keymap is followed through its keymap events, and taken
// before each press, never between its down and up.
class VirtualKeyboardSender : public KeySender {
  public:
    VirtualKeyboardSender()
        : manager_(static_cast<zwp_virtual_keyboard_manager_v1*>(
              seat_.Bind(zwp_virtual_keyboard_manager_v1_interface, 1))) {
        if (!manager_) throw KeyRouteError("the compositor offers no virtual keyboard");
        keyboard_.reset(
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_.get(), seat_.Seat()));
        // A compositor that refuses says so with an error, which ends the connection.
        seat_.Roundtrip();
    }

    // The seat's keymap goes up at once, so that the keyboard is ready by the first press.
    void TakeKeymapInForce() override {
        seat_.Roundtrip();
        keys_.Forget();
        const std::string& keymap = keys_.Keymap(seat_.Keymap());
        if (!keymap.empty() && keymap != uploaded_) {
            TraceUpload(keymap, seat_.Keymap().empty() ? "the keymap in force" : "the Wayland seat");
            Upload(keymap);
        }
        keymapTaken_ = true;
    }

    uint16_t Send(uint8_t virtualKey, bool down) override {
        if (!keymapTaken_) {
            TakeKeymapInForce();
        } else if (down) {
            seat_.TakeEvents();
        }
        const KeyOnKeymap& key = keys_.For(seat_.Keymap(), virtualKey);
        if (key.keymap != uploaded_) {
            TraceUpload(key.keymap, key.keymap == seat_.Keymap() ? "the Wayland seat"
                                                                 : "the Wayland seat, with the key added");
            Upload(key.keymap);
        }
        presses_.Take(key.code, down, [this](uint16_t code, KeyAction action) {
            const uint32_t time = Milliseconds();
            if (action != KeyAction::Up)
                zwp_virtual_keyboard_v1_key(keyboard_.get(), time, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (action != KeyAction::Down)
                zwp_virtual_keyboard_v1_key(keyboard_.get(), time, code, WL_KEYBOARD_KEY_STATE_RELEASED);
            seat_.Flush();
        });
        return key.code;
    }

  private:
    static void TraceUpload(const std::string& keymap, std::string_view from) {
        if (!Tracing()) return;
        const XkbContext context = NewXkbContext();
        const XkbKeymap compiled(xkb_keymap_new_from_string(
            context.get(), keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
        TraceKeymapTaken(compiled.get(), from);
    }

    void Upload(const std::string& keymap) {
        const UniqueFd file(memfd_create("timedkey-keymap", MFD_CLOEXEC));
        // The compositor reads the text up to its NUL.
        const auto size = static_cast<ssize_t>(keymap.size() + 1);
        if (file.get() < 0 || write(file.get(), keymap.c_str(), static_cast<size_t>(size)) != size)
            throw KeyRouteError("cannot hand the keymap to the compositor");
        zwp_virtual_keyboard_v1_keymap(keyboard_.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.get(),
                                       static_cast<uint32_t>(size));
        seat_.Flush();
        uploaded_ = keymap;
    }

    WaylandSeat seat_;
    WaylandProxy<zwp_virtual_keyboard_manager_v1> manager_;
    VirtualKeyboard keyboard_;
    SeatKeymapKeys keys_{KeymapInForceText};
    std::string uploaded_;
    bool keymapTaken_ = false;
    WholePresses presses_;
};

} // namespace

bool VirtualKeyboardOffered() {
    try {
        return WaylandSeat().Offers(zwp_virtual_keyboard_manager_v1_interface.name);
    } catch (const std::exception& error) {
        Trace(std::string("virtual keyboard not offered: ") + error.what());
        return false;
    }
}

std::unique_ptr<KeySender> NewVirtualKeyboardSender() {
    return std::make_unique<VirtualKeyboardSender>();
}

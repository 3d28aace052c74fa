// The virtual-keyboard key route of wlroots compositors (sway, Hyprland, river, labwc, wayfire): a keyboard
// of the program's own on the seat, through zwp_virtual_keyboard_v1, which asks for no rights.
#include "key_senders.h"
#include "route_probes.h"

#include "event_codes.h"
#include "keymap_in_force.h"
#include "trace.h"
#include "unique_fd.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland_seat.h"
#include "whole_presses.h"

#include <sys/mman.h>

#include <chrono>
#include <memory>
#include <string>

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
// is held in between anyway. The keymap is the seat's own, uploaded unchanged: a compositor hands each
// client the keymap of the keyboard typed on last, so an upload of any other would change the characters
// of the user's own keys in the focused window until the user's keyboard is used again.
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

    void TakeKeymapInForce() override {
        seat_.Roundtrip();
        FollowSeatKeymap();
    }

    uint16_t Send(uint8_t virtualKey, bool down) override {
        // The seat's keymap changes are taken before a press, never between its down and up.
        if (!keymapTaken_) {
            TakeKeymapInForce();
        } else if (down) {
            seat_.TakeEvents();
            FollowSeatKeymap();
        }
        const uint16_t code = codes_[virtualKey];
        if (code == 0) throw KeyRouteError("the virtual key has no key on this keyboard layout");
        presses_.Take(code, down, [this](uint16_t key, KeyAction action) {
            const uint32_t time = Milliseconds();
            if (action != KeyAction::Up)
                zwp_virtual_keyboard_v1_key(keyboard_.get(), time, key, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (action != KeyAction::Down)
                zwp_virtual_keyboard_v1_key(keyboard_.get(), time, key, WL_KEYBOARD_KEY_STATE_RELEASED);
            seat_.Flush();
        });
        return code;
    }

  private:
    // Uploads the seat's keymap where it differs from the one uploaded last, and places the keys on it.
    void FollowSeatKeymap() {
        const std::string keymap = seat_.Keymap().empty() ? KeymapInForceText() : seat_.Keymap();
        if (keymapTaken_ && keymap == uploaded_) return;
        const XkbContext context = NewXkbContext();
        const XkbKeymap compiled(xkb_keymap_new_from_string(
            context.get(), keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!compiled) throw KeyRouteError("the seat's keymap does not compile");
        TraceKeymapTaken(compiled.get(), seat_.Keymap().empty() ? "the keymap in force" : "the Wayland seat");
        Upload(keymap);
        codes_ = EventCodesOfKeymap(compiled.get());
        uploaded_ = keymap;
        keymapTaken_ = true;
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
    }

    WaylandSeat seat_;
    WaylandProxy<zwp_virtual_keyboard_manager_v1> manager_;
    VirtualKeyboard keyboard_;
    EventCodeTable codes_{};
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

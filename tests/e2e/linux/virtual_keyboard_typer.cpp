// A keyboard of the tests' own on a wlroots compositor, through its virtual-keyboard protocol, with a whole
// layout's keymap, as a person's keyboard has (wtype's keymap holds only the keys it types). Types each line
// read from standard input (typed_keys.h; US places, so start it on "us"); a line "layout NAME" hands the
// compositor that layout's keymap and presses Shift, which types nothing: the seat's keymap is the keyboard's
// that pressed last, so it changes as a person's switch of layout changes it.
//
//   virtual_keyboard_typer [LAYOUT]   LAYOUT: the first keymap's layout, us unless given
#include "typed_keys.h"

#include "unique_fd.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland_seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Globals {
    WaylandProxy<wl_seat> seat;
    WaylandProxy<zwp_virtual_keyboard_manager_v1> manager;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    if (!globals.seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        globals.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    if (!globals.manager && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals.manager.reset(static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener{OnGlobal, OnGlobalRemove};

uint32_t Milliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

using Context = std::unique_ptr<xkb_context, decltype(&xkb_context_unref)>;
using Keymap = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;
using State = std::unique_ptr<xkb_state, decltype(&xkb_state_unref)>;

// The keyboard and its keymap. The compositor keeps no modifier state for a virtual keyboard: the keyboard
// tells it its modifiers after each key, from a state of its own on its keymap.
class Keyboard {
  public:
    Keyboard(wl_display* display, zwp_virtual_keyboard_v1* keyboard)
        : display_(display), keyboard_(keyboard) {}
    ~Keyboard() { zwp_virtual_keyboard_v1_destroy(keyboard_); }

    // Hands the compositor the keymap of the layout, from the system's keyboard data.
    bool Upload(const std::string& layout) {
        const xkb_rule_names names{nullptr, nullptr, layout.c_str(), nullptr, nullptr};
        Keymap keymap(context_
                          ? xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                          : nullptr,
                      xkb_keymap_unref);
        const std::unique_ptr<char, decltype(&free)> text(
            keymap ? xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr, free);
        const UniqueFd file(memfd_create("typer-keymap", MFD_CLOEXEC));
        const size_t size = text ? std::strlen(text.get()) + 1 : 0;
        if (!text || file.get() < 0 || write(file.get(), text.get(), size) != static_cast<ssize_t>(size)) {
            std::fprintf(stderr, "no keymap for layout %s\n", layout.c_str());
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.get(),
                                       static_cast<uint32_t>(size));
        state_.reset(xkb_state_new(keymap.get()));
        return wl_display_roundtrip(display_) >= 0;
    }

    void Key(int code, bool pressed) {
        zwp_virtual_keyboard_v1_key(keyboard_, Milliseconds(), static_cast<uint32_t>(code),
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_.get(), static_cast<xkb_keycode_t>(code + kEvdevOffset),
                             pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(
            keyboard_, xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
        wl_display_roundtrip(display_);
    }

  private:
    static constexpr int kEvdevOffset = 8; // XKB keycode = input event code + 8

    wl_display* display_;
    zwp_virtual_keyboard_v1* keyboard_;
    Context context_{xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref};
    State state_{nullptr, xkb_state_unref};
};

} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                                wl_display_disconnect);
    if (!display) {
        std::fprintf(stderr, "cannot connect to the Wayland compositor\n");
        return 1;
    }
    Globals globals;
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &kListener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.seat || !globals.manager) {
        std::fprintf(stderr, "the compositor offers no seat or no virtual keyboard\n");
        return 1;
    }
    Keyboard keyboard(display.get(), zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
                                         globals.manager.get(), globals.seat.get()));
    // The compositor takes the keyboard in as it gets its keymap: before the first line comes.
    if (!keyboard.Upload(argc > 1 ? argv[1] : "us")) return 1;
    const auto key = [&keyboard](int code, bool pressed) { keyboard.Key(code, pressed); };
    for (std::string line; std::getline(std::cin, line);) {
        if (line.starts_with("layout ")) {
            if (!keyboard.Upload(line.substr(7))) return 1;
            TypeLine("shift", key);
        } else {
            TypeLine(line, key);
        }
        if (wl_display_roundtrip(display.get()) < 0) {
            std::fprintf(stderr, "the compositor ended the connection\n");
            return 1;
        }
        std::printf("typed %s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// The session's own keymap: on Wayland the one the compositor hands every client with its keyboard, on X11
// the X server's. Asked at each run's start; the connection is closed again at once.
#include "session_keymap.h"

#include <wayland-client.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

template <class T, void (*Destroy)(T*)> struct Deleter {
    void operator()(T* object) const { Destroy(object); }
};
using WaylandDisplay = std::unique_ptr<wl_display, Deleter<wl_display, wl_display_disconnect>>;
using WaylandRegistry = std::unique_ptr<wl_registry, Deleter<wl_registry, wl_registry_destroy>>;
using WaylandSeat = std::unique_ptr<wl_seat, Deleter<wl_seat, wl_seat_destroy>>;
using WaylandKeyboard = std::unique_ptr<wl_keyboard, Deleter<wl_keyboard, wl_keyboard_destroy>>;
using XcbConnection = std::unique_ptr<xcb_connection_t, Deleter<xcb_connection_t, xcb_disconnect>>;

// What the Wayland listeners gather.
struct WaylandKeymapQuery {
    WaylandSeat seat;
    bool hasKeyboard = false;
    std::string keymap;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& query = *static_cast<WaylandKeymapQuery*>(data);
    if (query.seat || std::string_view(interface) != wl_seat_interface.name) return;
    query.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<WaylandKeymapQuery*>(data)->hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}
void OnSeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener{OnCapabilities, OnSeatName};

void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        if (void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0); text != MAP_FAILED) {
            // The text ends with a NUL that the keymap parser does not want.
            static_cast<WaylandKeymapQuery*>(data)->keymap.assign(static_cast<const char*>(text), size - 1);
            munmap(text, size);
        }
    }
    close(fd);
}
void OnEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
constexpr wl_keyboard_listener kKeyboardListener{OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, nullptr};

std::string WaylandKeymapText() {
    const WaylandDisplay display(wl_display_connect(nullptr));
    if (!display) return {};
    WaylandKeymapQuery query;
    const WaylandRegistry registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &query);
    if (wl_display_roundtrip(display.get()) < 0 || !query.seat) return {};
    wl_seat_add_listener(query.seat.get(), &kSeatListener, &query);
    if (wl_display_roundtrip(display.get()) < 0 || !query.hasKeyboard) return {};
    const WaylandKeyboard keyboard(wl_seat_get_keyboard(query.seat.get()));
    wl_keyboard_add_listener(keyboard.get(), &kKeyboardListener, &query);
    wl_display_roundtrip(display.get());
    return query.keymap;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

XkbKeymap XServerKeymap(xkb_context* context) {
    if (!context || !IsSet("DISPLAY")) return nullptr;
    const XcbConnection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) return nullptr;
    if (!xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                     nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
    if (device < 0) return nullptr;
    return XkbKeymap(
        xkb_x11_keymap_new_from_device(context, connection.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

XkbKeymap SessionKeymap(xkb_context* context) {
    if (!context) return nullptr;
    if (IsSet("WAYLAND_DISPLAY")) {
        const std::string text = WaylandKeymapText();
        if (text.empty()) return nullptr;
        return XkbKeymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    return XServerKeymap(context);
}

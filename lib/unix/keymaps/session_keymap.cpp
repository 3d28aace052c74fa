// The session's own keymap: on Wayland the one the compositor hands every client with its keyboard, on X11
// the X server's. Asked at each run's start; the connection is closed again at once.
#include "session_keymap.h"

#include "trace.h"
#include "wayland_seat.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

std::string WaylandKeymapText() {
    try {
        WaylandSeat seat;
        seat.Roundtrip();
        return seat.Keymap();
    } catch (const std::exception& error) {
        Trace(std::string("the Wayland seat's keymap cannot be had: ") + error.what());
        return {};
    }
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

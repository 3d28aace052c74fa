// The session's own keymap: on Wayland the one the compositor hands every client with its keyboard, on X11
// the X server's. Asked at each run's start; the connection is closed again at once.
#include "session_keymap.h"

#include "key_route_error.h"
#include "trace.h"
#include "wayland_seat.h"

#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit", a word of C++ (Qt's own xcb code does the same).
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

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

class SessionKeymapWatch::Watch {
  public:
    virtual ~Watch() = default;
    virtual bool Changed() = 0;
};

namespace {

// A compositor hands every client the keymap of the keyboard typed on last, and each new one as it comes.
class WaylandKeymapWatch : public SessionKeymapWatch::Watch {
  public:
    WaylandKeymapWatch() {
        seat_.Roundtrip();
        seen_ = seat_.Keymap();
    }
    bool Changed() override {
        seat_.TakeEvents();
        if (seat_.Keymap() == seen_) return false;
        seen_ = seat_.Keymap();
        return true;
    }

  private:
    WaylandSeat seat_;
    std::string seen_;
};

// The X server tells of a keymap change (setxkbmap, a new keyboard) by XKB events, to clients that ask.
class XKeymapWatch : public SessionKeymapWatch::Watch {
  public:
    XKeymapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_.get())) throw KeyRouteError("cannot open the X display");
        if (!xkb_x11_setup_xkb_extension(connection_.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                         nullptr, nullptr, &xkbEvent_, nullptr))
            throw KeyRouteError("the X server has no XKB extension");
        constexpr uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr uint16_t kMapParts = 0xff;
        xcb_xkb_select_events(connection_.get(), XCB_XKB_ID_USE_CORE_KBD, kEvents, 0, kEvents, kMapParts,
                              kMapParts, nullptr);
        xcb_flush(connection_.get());
    }
    bool Changed() override {
        bool changed = false;
        while (const std::unique_ptr<xcb_generic_event_t, decltype(&free)> event{
            xcb_poll_for_event(connection_.get()), free})
            changed = changed || (event->response_type & 0x7f) == xkbEvent_;
        if (xcb_connection_has_error(connection_.get()))
            throw KeyRouteError("the X server's connection is lost");
        return changed;
    }

  private:
    XcbConnection connection_;
    uint8_t xkbEvent_ = 0;
};

} // namespace

SessionKeymapWatch::SessionKeymapWatch() {
    try {
        if (IsSet("WAYLAND_DISPLAY")) {
            watch_ = std::make_unique<WaylandKeymapWatch>();
        } else if (IsSet("DISPLAY")) {
            watch_ = std::make_unique<XKeymapWatch>();
        }
    } catch (const std::exception& error) {
        Trace(std::string("the session's keymap cannot be watched: ") + error.what());
    }
}

SessionKeymapWatch::~SessionKeymapWatch() = default;

bool SessionKeymapWatch::Changed() {
    return watch_ && watch_->Changed();
}

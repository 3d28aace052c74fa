// A connection of the program's own to the Wayland compositor, with the compositor's first seat and the
// keymap that the seat's keyboard hands its clients.
#pragma once

#include <wayland-client.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Wayland objects, owned. Where an interface has a request that tells the compositor an object goes, the
// owner sends it first; the rest go with the client's proxy alone.
struct WaylandProxyDestroy {
    template <class T> void operator()(T* proxy) const {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    }
};
template <class T> using WaylandProxy = std::unique_ptr<T, WaylandProxyDestroy>;

class WaylandSeat {
  public:
    // Connects to the compositor that WAYLAND_DISPLAY names and learns its globals and the seat's
    // capabilities. Raises std::runtime_error where WAYLAND_DISPLAY is unset, the compositor cannot be
    // reached or it has no seat.
    WaylandSeat();
    // The listeners hold its address.
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    wl_seat* Seat() const { return seat_.get(); }
    bool Offers(std::string_view interface) const;
    // The global of that interface at that version, null where the compositor offers none.
    void* Bind(const wl_interface& interface, uint32_t version) const;

    // The keymap (XKB text) that the seat's keyboard last handed, empty while the seat has had no keyboard.
    // A compositor hands the keymap of the keyboard typed on last; it changes only as events are taken.
    const std::string& Keymap() const { return keymap_; }

    // Waits until the compositor has answered every request so far, taking what it sent meanwhile.
    void Roundtrip();
    // Takes what the compositor has sent, without waiting.
    void TakeEvents();
    // Sends the requests made so far.
    void Flush();
    // Each of them raises std::runtime_error once the connection is lost or the compositor has refused a
    // request.

  private:
    struct Global {
        uint32_t name;
        std::string interface;
        uint32_t version;
    };

    static void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
    static void OnCapabilities(void* data, wl_seat*, uint32_t capabilities);
    static void OnSeatName(void*, wl_seat*, const char*) {}
    static void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void OnEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static const wl_registry_listener kRegistryListener;
    static const wl_seat_listener kSeatListener;
    static const wl_keyboard_listener kKeyboardListener;

    void ThrowOnError(int result) const;

    struct Disconnect {
        void operator()(wl_display* display) const { wl_display_disconnect(display); }
    };

    // Declared in the order of their making: each goes before what it came from.
    std::unique_ptr<wl_display, Disconnect> display_;
    WaylandProxy<wl_registry> registry_;
    std::vector<Global> globals_;
    WaylandProxy<wl_seat> seat_;
    WaylandProxy<wl_keyboard> keyboard_;
    std::string keymap_;
};

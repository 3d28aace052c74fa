// The program's own Wayland connection: globals, the first seat, and the keymap its keyboard hands out.
#include "wayland_seat.h"

#include "key_route_error.h"
#include "unique_fd.h"

#include <poll.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// How long a request may wait for room in a compositor's full input buffer before the request fails.
constexpr int kFlushWaitMs = 1000;

} // namespace

const wl_registry_listener WaylandSeat::kRegistryListener{OnGlobal, OnGlobalRemove};
const wl_seat_listener WaylandSeat::kSeatListener{OnCapabilities, OnSeatName};
const wl_keyboard_listener WaylandSeat::kKeyboardListener{OnKeymap, OnEnter,     OnLeave,
                                                          OnKey,    OnModifiers, nullptr};

WaylandSeat::WaylandSeat() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) throw KeyRouteError("WAYLAND_DISPLAY is not set");
    display_.reset(wl_display_connect(nullptr));
    if (!display_) throw KeyRouteError("cannot connect to the Wayland compositor");
    registry_.reset(wl_display_get_registry(display_.get()));
    wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
    Roundtrip();
    seat_.reset(static_cast<wl_seat*>(Bind(wl_seat_interface, 1)));
    if (!seat_) throw KeyRouteError("the Wayland compositor has no seat");
    wl_seat_add_listener(seat_.get(), &kSeatListener, this);
    Roundtrip();
}

bool WaylandSeat::Offers(std::string_view interface) const {
    for (const Global& global : globals_)
        if (global.interface == interface) return true;
    return false;
}

void* WaylandSeat::Bind(const wl_interface& interface, uint32_t version) const {
    for (const Global& global : globals_)
        if (global.interface == interface.name && global.version >= version)
            return wl_registry_bind(registry_.get(), global.name, &interface, version);
    return nullptr;
}

void WaylandSeat::Roundtrip() {
    ThrowOnError(wl_display_roundtrip(display_.get()));
}

// One read of the socket stops at a message that brings a file (a keymap) after others that brought one:
// the socket is read until it has nothing more, else a keymap sent since the last look waits for the next.
void WaylandSeat::TakeEvents() {
    wl_display* display = display_.get();
    for (;;) {
        while (wl_display_prepare_read(display) != 0)
            ThrowOnError(wl_display_dispatch_pending(display));
        pollfd input{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        ThrowOnError(wl_display_read_events(display));
    }
    ThrowOnError(wl_display_dispatch_pending(display));
}

void WaylandSeat::Flush() {
    while (wl_display_flush(display_.get()) < 0) {
        if (errno != EAGAIN) ThrowOnError(-1);
        pollfd output{wl_display_get_fd(display_.get()), POLLOUT, 0};
        if (poll(&output, 1, kFlushWaitMs) <= 0)
            throw KeyRouteError("the Wayland compositor takes no more requests");
    }
    ThrowOnError(0);
}

void WaylandSeat::ThrowOnError(int result) const {
    if (result >= 0 && wl_display_get_error(display_.get()) == 0) return;
    throw KeyRouteError("the Wayland connection is lost or a request was refused");
}

void WaylandSeat::OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    static_cast<WaylandSeat*>(data)->globals_.push_back({name, interface, version});
}

// A seat that gains a keyboard later (the first one plugged in, or a virtual one) hands its keymap from then
// on; asking for the keyboard of a seat that never had one is an error.
void WaylandSeat::OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto& self = *static_cast<WaylandSeat*>(data);
    if (self.keyboard_ || (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) return;
    self.keyboard_.reset(wl_seat_get_keyboard(seat));
    wl_keyboard_add_listener(self.keyboard_.get(), &kKeyboardListener, data);
}

void WaylandSeat::OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    const UniqueFd file(fd);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) return;
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (text == MAP_FAILED) return;
    // The text ends with a NUL of its own.
    static_cast<WaylandSeat*>(data)->keymap_.assign(static_cast<const char*>(text),
                                                    strnlen(static_cast<const char*>(text), size));
    munmap(text, size);
}

// The desktop's libei keyboard: bound, taken in with its keymap, and pressed once resumed.
#include "eis_keyboard.h"

#include "eis_keymap.h"
#include "key_route_error.h"

#include <glib-unix.h>

namespace {

// Keys sent at once after the desktop resumes its keyboard can be lost: the compositor's seat takes the new
// keyboard in a moment later. A tick is at least a second; half of one is well spent.
constexpr guint kResumedSettleMs = 500;

} // namespace

// Readiness of the libei descriptor, hang-ups and errors included, runs TakeEvents from the main
// loop; its events bind the seat, take its keyboard and start the wait after which Send reaches it
// directly.
EisKeyboard::EisKeyboard(int fd, std::function<void()> disconnected)
    : disconnected_(std::move(disconnected)), ei_(ei_new_sender(nullptr)) {
    if (!ei_) throw KeyRouteError("no libei context");
    // libei takes the name only before the backend is set up, so this call has to come first.
    ei_configure_name(ei_.get(), "timedkey");
    if (ei_setup_backend_fd(ei_.get(), fd) != 0) throw KeyRouteError("the desktop's libei connection fails");
    readable_.Set(g_unix_fd_add(ei_get_fd(ei_.get()),
                                static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnReadable, this));
}

void EisKeyboard::TakeEvents() {
    ei_dispatch(ei_.get());
    bool disconnected = false;
    while (!disconnected) {
        // Each event is released at the end of its pass and the device pointer is borrowed from
        // it, so a keyboard kept for longer needs its own reference, taken below.
        const EiPtr<ei_event> event(ei_get_event(ei_.get()));
        if (!event) break;
        ei_device* device = ei_event_get_device(event.get());
        switch (ei_event_get_type(event.get())) {
        case EI_EVENT_SEAT_ADDED:
            ei_seat_bind_capabilities(ei_event_get_seat(event.get()), EI_DEVICE_CAP_KEYBOARD, nullptr);
            break;
        case EI_EVENT_DEVICE_ADDED:
            if (ei_device_has_capability(device, EI_DEVICE_CAP_KEYBOARD)) {
                device_.reset(ei_device_ref(device));
                codes_ = EventCodesOfEisKeyboard(device);
                resumed_ = false;
            }
            break;
        case EI_EVENT_DEVICE_RESUMED:
            if (device == device_.get()) {
                ei_device_start_emulating(device, ++sequence_);
                // resumed_ stays false until OnSettled runs; a further resume replaces the timer
                // and starts the wait again.
                settle_.Set(g_timeout_add(kResumedSettleMs, OnSettled, this));
            }
            break;
        case EI_EVENT_DEVICE_PAUSED:
            if (device == device_.get()) Pause();
            break;
        case EI_EVENT_DEVICE_REMOVED:
            if (device == device_.get()) {
                Pause();
                device_.reset();
            }
            break;
        case EI_EVENT_DISCONNECT:
            disconnected = true;
            break;
        default:
            break;
        }
    }
    // After the last event is let go.
    if (disconnected) disconnected_();
}

uint16_t EisKeyboard::Send(uint8_t virtualKey, bool down) {
    if (!device_) throw KeyRouteError("the desktop has given no keyboard yet");
    const uint16_t code = codes_[virtualKey];
    if (code == 0) throw KeyRouteError("the virtual key has no key on this keyboard layout");
    // Until the keyboard has settled, one action can wait in held_ and a second raises. An action
    // sent 200 ms after the resume, for example, goes out at about 500 ms, from OnSettled.
    presses_.Take(code, down, [this](uint16_t key, KeyAction action) {
        if (resumed_) {
            Emit(key, action);
        } else if (!held_) {
            held_ = {key, action};
        } else {
            throw KeyRouteError("the desktop has not resumed its keyboard");
        }
    });
    return code;
}

gboolean EisKeyboard::OnReadable(gint, GIOCondition, gpointer data) {
    static_cast<EisKeyboard*>(data)->TakeEvents();
    return G_SOURCE_CONTINUE;
}

gboolean EisKeyboard::OnSettled(gpointer data) {
    auto* self = static_cast<EisKeyboard*>(data);
    // Returning G_SOURCE_REMOVE ends the source, so its id is dropped here; a later Remove would
    // otherwise ask GLib for a source that is gone.
    self->settle_.Forget();
    self->resumed_ = true;
    if (const auto held = std::exchange(self->held_, std::nullopt)) self->Emit(held->first, held->second);
    return G_SOURCE_REMOVE;
}

// A waiting action is dropped, not typed after a later resume, and the timer goes too, since it
// would mark a paused keyboard as resumed.
void EisKeyboard::Pause() {
    resumed_ = false;
    held_.reset();
    settle_.Remove();
}

// An action that is neither Up nor Down passes both tests and becomes a press and then a release,
// each in a frame of its own.
void EisKeyboard::Emit(uint16_t key, KeyAction action) {
    if (!device_) return;
    if (action != KeyAction::Up) {
        ei_device_keyboard_key(device_.get(), key, true);
        ei_device_frame(device_.get(), ei_now(ei_.get()));
    }
    if (action != KeyAction::Down) {
        ei_device_keyboard_key(device_.get(), key, false);
        ei_device_frame(device_.get(), ei_now(ei_.get()));
    }
}

// The libei sender of the tests' typers, and the D-Bus call that fetches a compositor's libei socket.
#include "ei_typer.h"

#include "epoch_clock.h"
#include "typed_keys.h"

#include <gio/gunixfdlist.h>
#include <libei.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace {

// The compositor adds the keyboard to its seat a little after it resumes the device: keys sent sooner were
// lost on mutter.
constexpr auto kSeatTakesKeyboard = std::chrono::milliseconds(500);

struct EiUnref {
    void operator()(ei* context) const { ei_unref(context); }
};
struct DeviceUnref {
    void operator()(ei_device* device) const { ei_device_unref(device); }
};
struct EventUnref {
    void operator()(ei_event* event) const { ei_event_unref(event); }
};

// The libei sender on the compositor's socket and the keyboard that the compositor gives it.
class Keyboard {
  public:
    // A null user-data pointer is enough, since events are drained by hand in Dispatch. The name
    // is set before the backend because libei expects it before the connection is set up.
    Keyboard(int fd, const std::string& name) : context_(ei_new_sender(nullptr)) {
        ei_configure_name(context_.get(), ("timedkey tests typer on " + name).c_str());
        // libei reports failure as a negative errno, so the message negates it: -22 is shown as
        // (22).
        if (const int status = ei_setup_backend_fd(context_.get(), fd); status < 0)
            throw std::runtime_error("libei: cannot use the socket of " + name + " (" +
                                     std::to_string(-status) + ")");
    }

    // Handles what the compositor has sent, waiting up to timeoutMs for it; false once it has disconnected.
    bool Dispatch(int timeoutMs) {
        // A timeout still goes on to ei_dispatch, which then finds nothing to read. A failed poll,
        // such as one interrupted by a signal, counts as nothing received, so the caller simply
        // asks again.
        pollfd wanted{ei_get_fd(context_.get()), POLLIN, 0};
        if (poll(&wanted, 1, timeoutMs) < 0) return true;
        ei_dispatch(context_.get());
        // Drains the whole queue, since one wake-up can bring several events. Each event is
        // released at the end of its round, and a null event ends the loop.
        while (std::unique_ptr<ei_event, EventUnref> event{ei_get_event(context_.get())}) {
            switch (ei_event_get_type(event.get())) {
            case EI_EVENT_SEAT_ADDED:
                // The compositor offers devices only for capabilities bound on the seat. The
                // trailing nullptr ends the variadic list.
                ei_seat_bind_capabilities(ei_event_get_seat(event.get()), EI_DEVICE_CAP_KEYBOARD, nullptr);
                break;
            case EI_EVENT_DEVICE_ADDED:
                // The event holds the device only as long as it lives itself, so a reference of
                // our own is taken. A later keyboard takes the place of the earlier one, whose
                // reference is dropped.
                if (ei_device_has_capability(ei_event_get_device(event.get()), EI_DEVICE_CAP_KEYBOARD))
                    device_.reset(ei_device_ref(ei_event_get_device(event.get())));
                break;
            case EI_EVENT_DEVICE_RESUMED:
                // Emulation has to be started anew after each resume, with a higher sequence
                // number: 1 the first time, 2 after a pause. Resetting resumedAt_ also restarts
                // the wait in Ready.
                if (ei_event_get_device(event.get()) == device_.get()) {
                    ei_device_start_emulating(device_.get(), ++sequence_);
                    resumedAt_ = std::chrono::steady_clock::now();
                    resumed_ = true;
                }
                break;
            case EI_EVENT_DEVICE_PAUSED:
            case EI_EVENT_DEVICE_REMOVED:
                if (ei_event_get_device(event.get()) == device_.get()) resumed_ = false;
                break;
            case EI_EVENT_DISCONNECT:
                return false;
            default:
                break;
            }
        }
        return true;
    }

    // Only Dispatch can set resumed_, so a caller has to keep dispatching while it waits. With a
    // resume at 0 ms, this is false at 400 ms and true from 500 ms on.
    bool Ready() const {
        return resumed_ && std::chrono::steady_clock::now() - resumedAt_ >= kSeatTakesKeyboard;
    }

    // Call only once Ready is true, as device_ is null before a keyboard has been added. The frame
    // completes the key event, so each press or release stands as a frame of its own.
    void Key(int code, bool pressed) {
        ei_device_keyboard_key(device_.get(), static_cast<uint32_t>(code), pressed);
        ei_device_frame(device_.get(), ei_now(context_.get()));
    }

  private:
    // Declared before device_, so that it is destroyed after it.
    std::unique_ptr<ei, EiUnref> context_;
    std::unique_ptr<ei_device, DeviceUnref> device_;
    uint32_t sequence_ = 0;
    bool resumed_ = false;
    std::chrono::steady_clock::time_point resumedAt_;
};

} // namespace

// The message is copied before the error is freed, as it would otherwise point into released
// memory. A null error gives "failed".
void Fail(const std::string& what, GError* error) {
    const std::string message = what + ": " + (error ? error->message : "failed");
    g_clear_error(&error);
    throw std::runtime_error(message);
}

int CallForSocket(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                  const char* method, GVariant* parameters, const GVariantType* replyType) {
    GError* error = nullptr;
    GUnixFDList* received = nullptr;
    VariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
        bus, service, path, interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &received, nullptr, &error));
    if (!reply) Fail(method, error);
    GObjectPtr<GUnixFDList> fds(received);
    VariantPtr handle(g_variant_get_child_value(reply.get(), 0));
    // The handle is an index into the descriptor list, not a descriptor: handle 0 means the first
    // one received. GLib returns a duplicate, which stays open after the list is released and
    // belongs to the caller.
    const int fd = g_unix_fd_list_get(fds.get(), g_variant_get_handle(handle.get()), &error);
    if (fd < 0) Fail(std::string(method) + " socket", error);
    return fd;
}

int TypeStandardInput(int fd, const std::string& name) {
    try {
        Keyboard keyboard(fd, name);
        // The 100 ms limit makes Ready be checked again even when the compositor sends nothing, as
        // the wait after a resume ends without an event.
        while (!keyboard.Ready())
            if (!keyboard.Dispatch(100))
                throw std::runtime_error(name + " disconnected before the keyboard came");
        std::printf("ready\n");
        std::fflush(stdout);
        // Reading blocks without dispatching, so events pile up between lines and are handled
        // before typing.
        for (std::string line; std::getline(std::cin, line);) {
            // A layout change replaces the keyboard: the new one must be resumed before it types.
            if (!keyboard.Dispatch(0)) throw std::runtime_error(name + " disconnected");
            while (!keyboard.Ready())
                if (!keyboard.Dispatch(100)) throw std::runtime_error(name + " disconnected");
            // Stays 0 when the line holds no known key, and is then printed as 0.000.
            double lastKeyAt = 0;
            TypeLine(line, [&keyboard, &lastKeyAt](int code, bool pressed) {
                lastKeyAt = EpochMilliseconds();
                keyboard.Key(code, pressed);
            });
            std::printf("%.3f typed %s\n", lastKeyAt, line.c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s typer: %s\n", name.c_str(), error.what());
        return 1;
    }
    return 0;
}

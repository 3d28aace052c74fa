// A keyboard of the tests' own on a headless mutter, where no input device can be made: a libei sender over
// mutter's own remote desktop (org.gnome.Mutter.RemoteDesktop), which asks nobody. It types into whatever
// has the focus, the portal's dialog included. Prints "ready" once mutter has resumed its keyboard, then
// types each line read from standard input (see typed_keys.h) and prints "<epoch ms> typed LINE" after it,
// with the moment of the line's last key (a button clicks on its release).
#include "epoch_clock.h"
#include "typed_keys.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <libei.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// mutter adds the keyboard to its seat a little after it resumes the device: keys sent sooner were lost.
constexpr auto kSeatTakesKeyboard = std::chrono::milliseconds(500);

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
struct EiUnref {
    void operator()(ei* context) const { ei_unref(context); }
};
struct DeviceUnref {
    void operator()(ei_device* device) const { ei_device_unref(device); }
};
struct EventUnref {
    void operator()(ei_event* event) const { ei_event_unref(event); }
};

[[noreturn]] void Fail(const std::string& what, GError* error) {
    const std::string message = what + ": " + (error ? error->message : "failed");
    g_clear_error(&error);
    throw std::runtime_error(message);
}

// One remote-desktop session of mutter's, started, and the libei socket it hands out. Every call goes over
// the one connection held here: mutter ends the session when its caller's connection closes.
class MutterRemoteDesktop {
  public:
    MutterRemoteDesktop() {
        GError* error = nullptr;
        bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!bus_) Fail("session bus", error);
        VariantPtr created(Call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                                "CreateSession", nullptr, G_VARIANT_TYPE("(o)")));
        const gchar* path = nullptr;
        g_variant_get(created.get(), "(&o)", &path);
        session_ = path;
        VariantPtr(Call(session_.c_str(), kSession, "Start", nullptr, nullptr));
    }

    int ConnectToEis() {
        GError* error = nullptr;
        GUnixFDList* received = nullptr;
        GVariant* options = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
        VariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
            bus_.get(), kMutter, session_.c_str(), kSession, "ConnectToEIS", g_variant_new_tuple(&options, 1),
            G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &received, nullptr, &error));
        if (!reply) Fail("ConnectToEIS", error);
        GObjectPtr<GUnixFDList> fds(received);
        gint32 index = 0;
        g_variant_get(reply.get(), "(h)", &index);
        const int fd = g_unix_fd_list_get(fds.get(), index, &error);
        if (fd < 0) Fail("ConnectToEIS socket", error);
        return fd;
    }

  private:
    static constexpr const char* kMutter = "org.gnome.Mutter.RemoteDesktop";
    static constexpr const char* kSession = "org.gnome.Mutter.RemoteDesktop.Session";

    GVariant* Call(const char* path, const char* interface, const char* method, GVariant* parameters,
                   const GVariantType* replyType) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus_.get(), kMutter, path, interface, method, parameters, replyType,
                                        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (!reply) Fail(method, error);
        return reply;
    }

    GObjectPtr<GDBusConnection> bus_;
    std::string session_;
};

// The libei sender on mutter's socket and the keyboard that mutter gives it.
class Keyboard {
  public:
    explicit Keyboard(int fd) : context_(ei_new_sender(nullptr)) {
        ei_configure_name(context_.get(), "timedkey tests typer");
        if (const int status = ei_setup_backend_fd(context_.get(), fd); status < 0)
            throw std::runtime_error("libei: cannot use mutter's socket (" + std::to_string(-status) + ")");
    }

    // Handles what mutter has sent, waiting up to timeoutMs for it; false once mutter has disconnected.
    bool Dispatch(int timeoutMs) {
        pollfd wanted{ei_get_fd(context_.get()), POLLIN, 0};
        if (poll(&wanted, 1, timeoutMs) < 0) return true;
        ei_dispatch(context_.get());
        while (std::unique_ptr<ei_event, EventUnref> event{ei_get_event(context_.get())}) {
            switch (ei_event_get_type(event.get())) {
            case EI_EVENT_SEAT_ADDED:
                ei_seat_bind_capabilities(ei_event_get_seat(event.get()), EI_DEVICE_CAP_KEYBOARD, nullptr);
                break;
            case EI_EVENT_DEVICE_ADDED:
                if (ei_device_has_capability(ei_event_get_device(event.get()), EI_DEVICE_CAP_KEYBOARD))
                    device_.reset(ei_device_ref(ei_event_get_device(event.get())));
                break;
            case EI_EVENT_DEVICE_RESUMED:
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

    bool Ready() const {
        return resumed_ && std::chrono::steady_clock::now() - resumedAt_ >= kSeatTakesKeyboard;
    }

    void Key(int code, bool pressed) {
        ei_device_keyboard_key(device_.get(), static_cast<uint32_t>(code), pressed);
        ei_device_frame(device_.get(), ei_now(context_.get()));
    }

  private:
    std::unique_ptr<ei, EiUnref> context_;
    std::unique_ptr<ei_device, DeviceUnref> device_;
    uint32_t sequence_ = 0;
    bool resumed_ = false;
    std::chrono::steady_clock::time_point resumedAt_;
};

} // namespace

int main() {
    try {
        MutterRemoteDesktop desktop;
        Keyboard keyboard(desktop.ConnectToEis());
        while (!keyboard.Ready())
            if (!keyboard.Dispatch(100))
                throw std::runtime_error("mutter disconnected before the keyboard came");
        std::printf("ready\n");
        std::fflush(stdout);
        for (std::string line; std::getline(std::cin, line);) {
            if (!keyboard.Dispatch(0)) throw std::runtime_error("mutter disconnected");
            double lastKeyAt = 0;
            TypeLine(line, [&keyboard, &lastKeyAt](int code, bool pressed) {
                lastKeyAt = EpochMilliseconds();
                keyboard.Key(code, pressed);
            });
            std::printf("%.3f typed %s\n", lastKeyAt, line.c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mutter_typer: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The desktop's RemoteDesktop portal key route (GNOME, KDE): the desktop asks the user once, then hands over
// a libei connection whose keyboard types into the focused window.
#include "key_sender.h"

#include "event_codes.h"
#include "restore_token.h"
#include "whole_presses.h"
#include "xkb_handles.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <libei.h>
#include <libportal/portal.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
struct EiUnref {
    void operator()(ei* context) const { ei_unref(context); }
    void operator()(ei_device* device) const { ei_device_unref(device); }
    void operator()(ei_event* event) const { ei_event_unref(event); }
};
template <class T> using EiPtr = std::unique_ptr<T, EiUnref>;

// A main-loop source of the default context, removed with its owner.
class LoopSource {
  public:
    LoopSource() = default;
    LoopSource(const LoopSource&) = delete;
    LoopSource& operator=(const LoopSource&) = delete;
    ~LoopSource() { Remove(); }
    void Set(guint id) {
        Remove();
        id_ = id;
    }
    // For a source that ends itself by returning G_SOURCE_REMOVE.
    void Forget() { id_ = 0; }
    void Remove() {
        if (id_ != 0) g_source_remove(std::exchange(id_, 0));
    }

  private:
    guint id_ = 0;
};

// The portal's own keys to its D-Bus interface.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr guint32 kKeyboardDevice = 1;
// A portal that takes longer than this to answer whether it is there is taken as absent.
constexpr int kPortalQuestionMs = 5000;
// Keys sent at once after the desktop resumes its keyboard can be lost: the compositor's seat takes the new
// keyboard in a moment later. A tick is at least a second; half of one is well spent.
constexpr guint kResumedSettleMs = 500;

// The key codes of the desktop's keymap for the keyboard, or those of the keymap in force where it gives
// none.
EventCodeTable CodesOfDeviceKeymap(ei_device* device) {
    ei_keymap* keymap = ei_device_keyboard_get_keymap(device);
    if (!keymap || ei_keymap_get_type(keymap) != EI_KEYMAP_TYPE_XKB) return EventCodesInForce();
    const size_t size = ei_keymap_get_size(keymap);
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ei_keymap_get_fd(keymap), 0);
    if (text == MAP_FAILED) return EventCodesInForce();
    const std::string copy(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size));
    munmap(text, size);
    const XkbContext context = NewXkbContext();
    const XkbKeymap compiled(context ? xkb_keymap_new_from_string(context.get(), copy.c_str(),
                                                                  XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                  XKB_KEYMAP_COMPILE_NO_FLAGS)
                                     : nullptr);
    return compiled ? EventCodesOfKeymap(compiled.get()) : EventCodesInForce();
}

// The session goes with the process: the desktop ends it, and releases whatever its keyboard holds, when
// the connection closes, however the process ends. A press goes out whole anyway, down and up in one frame
// each, sent together, so none is held in between.
class PortalSender : public KeySender {
  public:
    explicit PortalSender(std::function<void()> gaveWay)
        : gaveWay_(std::move(gaveWay)), self_(std::make_shared<PortalSender*>(this)),
          cancellable_(g_cancellable_new()) {
        GError* error = nullptr;
        portal_.reset(xdp_portal_initable_new(&error));
        if (!portal_) {
            const std::string reason = error ? error->message : "no session bus";
            g_clear_error(&error);
            throw std::runtime_error("the desktop portal cannot be reached: " + reason);
        }
        // The desktop's question comes over the window: once the event loop runs, the window is open.
        ask_.Set(g_idle_add(Ask, this));
    }

    PortalSender(const PortalSender&) = delete;
    PortalSender& operator=(const PortalSender&) = delete;

    ~PortalSender() override {
        *self_ = nullptr;
        g_cancellable_cancel(cancellable_.get());
        EndSession();
    }

    void TakeKeymapInForce() override {
        // A new keymap comes with a new keyboard device, among the events.
        if (ei_) TakeEiEvents();
    }

    void Send(uint8_t virtualKey, bool down) override {
        if (!ei_) throw std::runtime_error("the desktop has not allowed keys");
        if (!device_) throw std::runtime_error("the desktop has given no keyboard yet");
        const uint16_t code = codes_[virtualKey];
        if (code == 0) throw std::runtime_error("the virtual key has no key on this keyboard layout");
        presses_.Take(code, down, [this](uint16_t key, KeyAction action) {
            if (resumed_) {
                Emit(key, action);
            } else if (!held_) {
                held_ = {key, action};
            } else {
                throw std::runtime_error("the desktop has not resumed its keyboard");
            }
        });
    }

  private:
    // What a callback of an operation that may outlive the sender is handed: the sender while it lives.
    using Handle = std::shared_ptr<PortalSender*>;
    static PortalSender* Take(gpointer data) {
        const std::unique_ptr<Handle> handle(static_cast<Handle*>(data));
        return **handle;
    }
    gpointer NewHandle() const { return new Handle(self_); }

    static gboolean Ask(gpointer data) {
        auto* self = static_cast<PortalSender*>(data);
        self->ask_.Forget();
        const std::optional<std::string> token = ReadRestoreToken();
        xdp_portal_create_remote_desktop_session_full(
            self->portal_.get(), XDP_DEVICE_KEYBOARD, XDP_OUTPUT_NONE, XDP_REMOTE_DESKTOP_FLAG_NONE,
            XDP_CURSOR_MODE_HIDDEN, XDP_PERSIST_MODE_PERSISTENT, token ? token->c_str() : nullptr,
            self->cancellable_.get(), OnCreated, self->NewHandle());
        return G_SOURCE_REMOVE;
    }

    static void OnCreated(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GObjectPtr<XdpSession> session(
            xdp_portal_create_remote_desktop_session_finish(XDP_PORTAL(source), result, &error));
        g_clear_error(&error);
        PortalSender* self = Take(data);
        if (!self) return;
        if (!session) return self->GiveWay();
        self->session_ = std::move(session);
        g_signal_connect(self->session_.get(), "closed", G_CALLBACK(OnClosed), self);
        xdp_session_start(self->session_.get(), nullptr, self->cancellable_.get(), OnStarted,
                          self->NewHandle());
    }

    static void OnStarted(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        const bool started = xdp_session_start_finish(XDP_SESSION(source), result, &error);
        g_clear_error(&error);
        PortalSender* self = Take(data);
        if (!self) return;
        if (!started) return self->GiveWay();
        // The desktop's memory of the user's answer, presented next time so that it need not ask again.
        if (char* token = xdp_session_get_restore_token(self->session_.get())) {
            KeepRestoreToken(token);
            g_free(token);
        }
        const int fd = xdp_session_connect_to_eis(self->session_.get(), &error);
        g_clear_error(&error);
        if (fd < 0) return self->GiveWay();
        self->ei_.reset(ei_new_sender(nullptr));
        ei_configure_name(self->ei_.get(), "timedkey");
        if (ei_setup_backend_fd(self->ei_.get(), fd) != 0) return self->GiveWay();
        self->eiReadable_.Set(g_unix_fd_add(ei_get_fd(self->ei_.get()),
                                            static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                            OnEiReadable, self));
    }

    static void OnClosed(XdpSession*, gpointer data) { static_cast<PortalSender*>(data)->GiveWay(); }

    static gboolean OnEiReadable(gint, GIOCondition, gpointer data) {
        static_cast<PortalSender*>(data)->TakeEiEvents();
        return G_SOURCE_CONTINUE;
    }

    static gboolean OnSettled(gpointer data) {
        auto* self = static_cast<PortalSender*>(data);
        self->settle_.Forget();
        self->resumed_ = true;
        if (const auto held = std::exchange(self->held_, std::nullopt)) self->Emit(held->first, held->second);
        return G_SOURCE_REMOVE;
    }

    void TakeEiEvents() {
        ei_dispatch(ei_.get());
        bool disconnected = false;
        while (!disconnected) {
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
                    codes_ = CodesOfDeviceKeymap(device);
                    resumed_ = false;
                }
                break;
            case EI_EVENT_DEVICE_RESUMED:
                if (device == device_.get()) {
                    ei_device_start_emulating(device, ++sequence_);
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
        // After the last event is let go: giving way lets the connection go.
        if (disconnected) GiveWay();
    }

    void Pause() {
        resumed_ = false;
        held_.reset();
        settle_.Remove();
    }

    void Emit(uint16_t key, KeyAction action) {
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

    void EndSession() {
        ask_.Remove();
        settle_.Remove();
        eiReadable_.Remove();
        Pause();
        device_.reset();
        ei_.reset();
        if (session_) {
            g_signal_handlers_disconnect_by_data(session_.get(), this);
            xdp_session_close(session_.get());
            session_.reset();
        }
    }

    // The user refused, or the session ended: the sender is done, and says so from the event loop, where
    // its owner may let it go.
    void GiveWay() {
        if (std::exchange(gaveWayTold_, true)) return;
        EndSession();
        tell_.Set(g_idle_add(TellGaveWay, this));
    }

    static gboolean TellGaveWay(gpointer data) {
        auto* self = static_cast<PortalSender*>(data);
        self->tell_.Forget();
        // The owner may let the sender go inside the call: nothing of it is touched after.
        const std::function<void()> gaveWay = self->gaveWay_;
        gaveWay();
        return G_SOURCE_REMOVE;
    }

    std::function<void()> gaveWay_;
    Handle self_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<XdpPortal> portal_;
    GObjectPtr<XdpSession> session_;
    EiPtr<ei> ei_;
    EiPtr<ei_device> device_;
    EventCodeTable codes_{};
    uint32_t sequence_ = 0;
    bool resumed_ = false;
    std::optional<std::pair<uint16_t, KeyAction>> held_;
    WholePresses presses_;
    LoopSource ask_, eiReadable_, settle_, tell_;
    bool gaveWayTold_ = false;
};

} // namespace

bool PortalRouteBuilt() {
    return true;
}

unsigned PortalRemoteDesktopVersion() {
    GError* error = nullptr;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    g_clear_error(&error);
    if (!bus) return 0;
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties",
                                    "GetAll", g_variant_new("(s)", kRemoteDesktop), G_VARIANT_TYPE("(a{sv})"),
                                    G_DBUS_CALL_FLAGS_NONE, kPortalQuestionMs, nullptr, &error);
    g_clear_error(&error);
    if (!reply) return 0;
    GVariant* properties = g_variant_get_child_value(reply, 0);
    guint32 version = 0, devices = 0;
    g_variant_lookup(properties, "version", "u", &version);
    g_variant_lookup(properties, "AvailableDeviceTypes", "u", &devices);
    g_variant_unref(properties);
    g_variant_unref(reply);
    return (devices & kKeyboardDevice) != 0 ? version : 0;
}

std::unique_ptr<KeySender> NewPortalSender(std::function<void()> gaveWay) {
    return std::make_unique<PortalSender>(std::move(gaveWay));
}

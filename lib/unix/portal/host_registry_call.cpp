// The Register call to the portal's host registry, over GLib's session bus connection.
#include "host_registry.h"

#include "glib_handles.h"
#include "trace.h"

#include <gio/gio.h>

#include <string>

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRegistry = "org.freedesktop.host.portal.Registry";
// A portal that takes longer than this to answer is taken as one without the registry.
constexpr int kRegisterMs = 5000;

} // namespace

bool RegisterWithPortal() {
    GError* error = nullptr;
    // Held while the process lives: GLib keeps its shared connection only while something holds it, and the
    // registration goes with the connection. libportal, asking for the shared connection later, gets this
    // one.
    static const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        Trace(RegistrationTrace(false, "", std::string("no session bus: ") + (error ? error->message : "")));
        g_clear_error(&error);
        return false;
    }
    const std::string appId(kAppId);
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), kPortalName, kPortalPath, kRegistry, "Register",
                                    g_variant_new("(sa{sv})", appId.c_str(), nullptr), G_VARIANT_TYPE_UNIT,
                                    G_DBUS_CALL_FLAGS_NONE, kRegisterMs, nullptr, &error);
    if (reply) {
        g_variant_unref(reply);
        Trace(RegistrationTrace(true, "", ""));
        return true;
    }
    const bool answered = !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    gchar* name = g_dbus_error_get_remote_error(error);
    g_dbus_error_strip_remote_error(error);
    Trace(RegistrationTrace(false, name ? name : "", error->message));
    g_free(name);
    g_clear_error(&error);
    return answered;
}

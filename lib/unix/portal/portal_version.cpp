// Whether the desktop's portal offers keyboards: one question over the session bus at start-up.
#include "portal_route.h"

#include "glib_handles.h"
#include "host_registry.h"
#include "trace.h"

#include <gio/gio.h>

#include <string>

namespace {

// The portal's own keys to its D-Bus interface.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr guint32 kKeyboardDevice = 1;
// A portal that takes longer than this to answer whether it is there is taken as absent.
constexpr int kPortalQuestionMs = 5000;

// The probe answers a number; the trace keeps why it is none.
unsigned NoPortal(const char* why, GError*& error) {
    Trace(std::string("portal not offered: ") + why + (error ? std::string(": ") + error->message : ""));
    g_clear_error(&error);
    return 0;
}

} // namespace

bool PortalRouteBuilt() {
    return true;
}

unsigned PortalRemoteDesktopVersion() {
    GError* error = nullptr;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) return NoPortal("no session bus", error);
    // The first question to the portal on this connection, which the RemoteDesktop session uses too; a portal
    // that leaves it unanswered is not asked again, so that start-up waits for it once.
    if (!RegisterWithPortal()) {
        Trace("portal not offered: the desktop portal does not answer");
        return 0;
    }
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties",
                                    "GetAll", g_variant_new("(s)", kRemoteDesktop), G_VARIANT_TYPE("(a{sv})"),
                                    G_DBUS_CALL_FLAGS_NONE, kPortalQuestionMs, nullptr, &error);
    if (!reply) return NoPortal("the desktop portal does not answer for RemoteDesktop", error);
    GVariant* properties = g_variant_get_child_value(reply, 0);
    guint32 version = 0, devices = 0;
    g_variant_lookup(properties, "version", "u", &version);
    g_variant_lookup(properties, "AvailableDeviceTypes", "u", &devices);
    g_variant_unref(properties);
    g_variant_unref(reply);
    if ((devices & kKeyboardDevice) == 0) {
        Trace("portal not offered: its RemoteDesktop offers no keyboard");
        return 0;
    }
    return version;
}

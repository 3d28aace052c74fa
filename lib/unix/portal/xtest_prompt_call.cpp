// The question to KWin over GLib's session bus connection: its support information, which names its version.
#include "xtest_prompt.h"

#include "glib_handles.h"
#include "trace.h"

#include <gio/gio.h>

#include <string>

namespace {

// A compositor that takes longer than this to answer is taken as one that does not ask.
constexpr int kQuestionMs = 5000;

} // namespace

bool XTestAsksUser() {
    GError* error = nullptr;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    GVariant* reply = bus ? g_dbus_connection_call_sync(bus.get(), "org.kde.KWin", "/KWin", "org.kde.KWin",
                                                        "supportInformation", nullptr, G_VARIANT_TYPE("(s)"),
                                                        G_DBUS_CALL_FLAGS_NONE, kQuestionMs, nullptr, &error)
                          : nullptr;
    if (!reply) {
        Trace(std::string("no KWin asks before XTest keys: ") + (error ? error->message : "no session bus"));
        g_clear_error(&error);
        return false;
    }
    const char* information = nullptr;
    g_variant_get(reply, "(&s)", &information);
    const bool asks = KwinAsksBeforeXTest(information);
    g_variant_unref(reply);
    Trace(asks ? "KWin asks the user before XTest keys" : "KWin does not ask before XTest keys");
    return asks;
}

// A keyboard of the tests' own on a headless mutter: a libei sender over mutter's own remote desktop
// (org.gnome.Mutter.RemoteDesktop), which asks nobody. See ei_typer.h for what it reads and prints.
#include "ei_typer.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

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
        GVariant* options = g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
        return CallForSocket(bus_.get(), kMutter, session_.c_str(), kSession, "ConnectToEIS",
                             g_variant_new_tuple(&options, 1), G_VARIANT_TYPE("(h)"));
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

} // namespace

int main() {
    try {
        MutterRemoteDesktop desktop;
        return TypeStandardInput(desktop.ConnectToEis(), "mutter");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mutter typer: %s\n", error.what());
        return 1;
    }
}

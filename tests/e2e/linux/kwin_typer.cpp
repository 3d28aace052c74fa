// A keyboard of the tests' own on a headless KWin: a libei sender over KWin's own remote desktop
// (org.kde.KWin.EIS.RemoteDesktop), which asks nobody. See ei_typer.h for what it reads and prints.
#include "ei_typer.h"

#include <cstdio>
#include <stdexcept>

namespace {

// KWin's own numbering of what its libei connection may emulate.
constexpr gint32 kKwinKeyboard = 1;

} // namespace

int main() {
    try {
        GError* error = nullptr;
        // Held for the typer's life: KWin may end a connection that its caller's bus connection outlives.
        GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!bus) Fail("session bus", error);
        return TypeStandardInput(CallForSocket(bus.get(), "org.kde.KWin", "/org/kde/KWin/EIS/RemoteDesktop",
                                               "org.kde.KWin.EIS.RemoteDesktop", "connectToEIS",
                                               g_variant_new("(i)", kKwinKeyboard), G_VARIANT_TYPE("(hi)")),
                                 "KWin");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KWin typer: %s\n", error.what());
        return 1;
    }
}

// The compositor's word on window frames, from a window that is never shown: the xdg-decoration handshake on
// a connection of its own that closes at once.
#include "compositor_globals.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

// Longer than a loaded compositor takes to answer; past it the answer is unknown, and Qt decides.
constexpr std::chrono::milliseconds kAnswerWait{2000};

struct Disconnect {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
template <auto Destroy> struct Destroyer {
    template <class T> void operator()(T* proxy) const { Destroy(proxy); }
};
template <class T, auto Destroy> using Owned = std::unique_ptr<T, Destroyer<Destroy>>;

// What the registry and the handshake bring. Each global is bound wherever it comes in the registry.
struct Answers {
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<xdg_wm_base, xdg_wm_base_destroy> shell;
    Owned<zxdg_decoration_manager_v1, zxdg_decoration_manager_v1_destroy> decorations;
    uint32_t mode = 0;
    bool configured = false;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& answers = *static_cast<Answers*>(data);
    const auto bind = [&](const wl_interface& wanted) {
        return wl_registry_bind(registry, name, &wanted, 1);
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !answers.compositor)
        answers.compositor.reset(static_cast<wl_compositor*>(bind(wl_compositor_interface)));
    if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !answers.shell)
        answers.shell.reset(static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface)));
    if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 && !answers.decorations)
        answers.decorations.reset(
            static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface)));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener{OnPing};

void OnSurfaceConfigure(void* data, xdg_surface*, uint32_t) {
    static_cast<Answers*>(data)->configured = true;
}
const xdg_surface_listener kSurfaceListener{OnSurfaceConfigure};

void OnToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnToplevelClose(void*, xdg_toplevel*) {}
const xdg_toplevel_listener kToplevelListener{OnToplevelConfigure, OnToplevelClose};

void OnDecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
    static_cast<Answers*>(data)->mode = mode;
}
const zxdg_toplevel_decoration_v1_listener kDecorationListener{OnDecorationConfigure};

// Takes the compositor's events until `done` holds, for up to kAnswerWait; false where the connection failed
// or the time ran out.
template <class Done> bool TakeEventsUntil(wl_display* display, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (!done()) {
        if (wl_display_flush(display) < 0) return false;
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd input{wl_display_get_fd(display), POLLIN, 0};
        if (left.count() <= 0 || poll(&input, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return false;
    }
    return true;
}

} // namespace

std::optional<bool> CompositorDrawsFrames() {
    const std::unique_ptr<wl_display, Disconnect> display(wl_display_connect(nullptr));
    if (!display) return std::nullopt;
    Answers answers;
    const Owned<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &answers);
    if (wl_display_roundtrip(display.get()) < 0) return std::nullopt;
    if (!answers.decorations) return false;
    if (!answers.compositor || !answers.shell) return std::nullopt;
    xdg_wm_base_add_listener(answers.shell.get(), &kShellListener, &answers);
    // A window that leaves its frame to the compositor, as Qt's does without a frame of its own; committed
    // with no content, it is never mapped.
    const Owned<wl_surface, wl_surface_destroy> surface(
        wl_compositor_create_surface(answers.compositor.get()));
    const Owned<xdg_surface, xdg_surface_destroy> shellSurface(
        xdg_wm_base_get_xdg_surface(answers.shell.get(), surface.get()));
    xdg_surface_add_listener(shellSurface.get(), &kSurfaceListener, &answers);
    const Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel(xdg_surface_get_toplevel(shellSurface.get()));
    xdg_toplevel_add_listener(toplevel.get(), &kToplevelListener, &answers);
    const Owned<zxdg_toplevel_decoration_v1, zxdg_toplevel_decoration_v1_destroy> decoration(
        zxdg_decoration_manager_v1_get_toplevel_decoration(answers.decorations.get(), toplevel.get()));
    zxdg_toplevel_decoration_v1_add_listener(decoration.get(), &kDecorationListener, &answers);
    wl_surface_commit(surface.get());
    // The decoration's configure comes before the surface's, which ends the compositor's answer.
    if (!TakeEventsUntil(display.get(), [&answers] { return answers.configured; })) return std::nullopt;
    return answers.mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}

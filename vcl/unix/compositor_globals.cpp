// The compositor's globals, from one registry round trip on a connection that closes at once.
#include "compositor_globals.h"

#include <wayland-client.h>

#include <memory>
#include <string>

namespace {

struct Disconnect {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct DestroyRegistry {
    void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};

struct Search {
    std::string_view interface;
    bool found = false;
};

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto& search = *static_cast<Search*>(data);
    if (search.interface == interface) search.found = true;
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener{OnGlobal, OnGlobalRemove};

} // namespace

std::optional<bool> CompositorOffers(std::string_view interface) {
    const std::unique_ptr<wl_display, Disconnect> display(wl_display_connect(nullptr));
    if (!display) return std::nullopt;
    Search search{interface};
    const std::unique_ptr<wl_registry, DestroyRegistry> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kListener, &search);
    if (wl_display_roundtrip(display.get()) < 0) return std::nullopt;
    return search.found;
}

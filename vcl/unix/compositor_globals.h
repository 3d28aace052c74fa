// A short look at the Wayland compositor's globals before Qt connects to it.
#pragma once

#include <optional>
#include <string_view>

// Whether the compositor that WAYLAND_DISPLAY names offers a global of that interface: one round trip on a
// connection of its own, closed again. Unknown where the compositor cannot be reached; Qt, connecting next,
// then says why.
std::optional<bool> CompositorOffers(std::string_view interface);

// The precedence of the keymap's sources, apart from reading them, so that it can be checked on its own.
#include "keymap_choice.h"

std::vector<KeymapSource> KeymapSourcesInOrder(const KeyboardLayoutNames& environment,
                                               const KeyboardLayoutNames& system) {
    std::vector<KeymapSource> order;
    if (!environment.layout.empty()) order.push_back(KeymapSource::Environment);
    order.push_back(KeymapSource::Session);
    if (!system.layout.empty()) order.push_back(KeymapSource::System);
    order.push_back(KeymapSource::Default);
    return order;
}

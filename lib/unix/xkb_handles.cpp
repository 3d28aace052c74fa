// libxkbcommon contexts, and keymaps compiled from layout names out of the system's keyboard data.
#include "xkb_handles.h"

#include <string>

XkbContext NewXkbContext() {
    return XkbContext(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
}

XkbKeymap KeymapOfLayout(xkb_context* context, std::string_view layout, std::string_view variant) {
    if (!context) return nullptr;
    const std::string layoutName(layout), variantName(variant);
    xkb_rule_names names{};
    names.layout = layoutName.c_str();
    names.variant = variantName.c_str();
    return XkbKeymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

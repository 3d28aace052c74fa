// libxkbcommon contexts, and keymaps compiled from layout names out of the system's keyboard data.
#include "xkb_handles.h"

#include "trace.h"

#include <string>

// Makes the context that layout names are compiled in, and reports the layouts of a keymap to the
// trace.
XkbContext NewXkbContext() {
    return XkbContext(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
}

void TraceKeymapTaken(xkb_keymap* keymap, std::string_view from) {
    if (!Tracing()) return;
    std::string layouts;
    // A null keymap fails the condition before its layouts are counted, and the line then says
    // "none".
    for (xkb_layout_index_t i = 0; keymap && i < xkb_keymap_num_layouts(keymap); ++i) {
        const char* name = xkb_keymap_layout_get_name(keymap, i);
        layouts += (i ? ", " : "") + std::string(name ? name : "(unnamed)");
    }
    Trace("keymap taken: " + (keymap ? layouts : std::string("none")) + ", from " + std::string(from));
}

XkbKeymap KeymapOfLayout(xkb_context* context, std::string_view layout, std::string_view variant) {
    if (!context) return nullptr;
    // A string_view need not end in a zero byte, as the C strings libxkbcommon reads must, so both
    // are copied and live through the compile.
    const std::string layoutName(layout), variantName(variant);
    xkb_rule_names names{};
    names.layout = layoutName.c_str();
    names.variant = variantName.c_str();
    return XkbKeymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

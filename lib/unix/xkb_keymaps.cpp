// Which keymap is in force, from the most specific source to the least.
#include "xkb_keymaps.h"

#include "../keyboard_defaults.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr char kSystemKeyboardFile[] = "/etc/default/keyboard";

// Unset and empty variables both give "", so an empty XKB_DEFAULT_LAYOUT counts as no setting.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

KeyboardLayoutNames SystemLayoutNames() {
    // A file that cannot be opened raises nothing here: the parser then gets empty text.
    std::ifstream file(kSystemKeyboardFile);
    std::ostringstream text;
    text << file.rdbuf();
    return ParseKeyboardDefaults(text.str());
}

} // namespace

XkbContext NewXkbContext() {
    return XkbContext(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
}

XkbKeymap KeymapOfLayout(xkb_context* context, std::string_view layout, std::string_view variant) {
    if (!context) return nullptr;
    // A string_view need not end in a NUL, which the C fields require; these copies must outlive
    // the compile call.
    const std::string layoutName(layout), variantName(variant);
    xkb_rule_names names{};
    names.layout = layoutName.c_str();
    names.variant = variantName.c_str();
    return XkbKeymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

XkbKeymap KeymapInForce(xkb_context* context) {
    // A layout that fails to compile falls through to the next source. A variant set without a
    // layout is never read.
    if (const std::string layout = Environment("XKB_DEFAULT_LAYOUT"); !layout.empty())
        if (XkbKeymap keymap = KeymapOfLayout(context, layout, Environment("XKB_DEFAULT_VARIANT")))
            return keymap;
    if (XkbKeymap keymap = SessionKeymap(context)) return keymap;
    if (const KeyboardLayoutNames system = SystemLayoutNames(); !system.layout.empty())
        if (XkbKeymap keymap = KeymapOfLayout(context, system.layout, system.variant)) return keymap;
    // Even this can be null, as with a null context, so callers must check.
    return KeymapOfLayout(context, "us", "");
}

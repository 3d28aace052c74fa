// Reads the keymap's sources in the order keymap_choice gives, until one compiles.
#include "keymap_in_force.h"

#include "keymap_choice.h"
#include "session_keymap.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gathers layout names from the environment and the system file, then tries the sources in the
// order KeymapSourcesInOrder returns. KeymapOfSource turns each into a keymap or null, and the
// first that is not null is traced and returned to the caller, who owns it.
constexpr char kSystemKeyboardFile[] = "/etc/default/keyboard";

// An unset variable reads the same as an empty one; a string may not be built from a null pointer.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// If the file cannot be opened, the text stays empty and so do both names, which keeps the system
// source out of the order.
KeyboardLayoutNames SystemLayoutNames() {
    std::ifstream file(kSystemKeyboardFile);
    std::ostringstream text;
    text << file.rdbuf();
    return ParseKeyboardDefaults(text.str());
}

XkbKeymap KeymapOfSource(xkb_context* context, KeymapSource source, const KeyboardLayoutNames& environment,
                         const KeyboardLayoutNames& system) {
    switch (source) {
    case KeymapSource::Environment:
        return KeymapOfLayout(context, environment.layout, environment.variant);
    case KeymapSource::Session:
        return SessionKeymap(context);
    case KeymapSource::System:
        return KeymapOfLayout(context, system.layout, system.variant);
    case KeymapSource::Default:
        break;
    }
    return KeymapOfLayout(context, "us", "");
}

const char* SourceName(KeymapSource source) {
    switch (source) {
    case KeymapSource::Environment:
        return "XKB_DEFAULT_LAYOUT";
    case KeymapSource::Session:
        return "the session's display server";
    case KeymapSource::System:
        return kSystemKeyboardFile;
    case KeymapSource::Default:
        break;
    }
    return "the US layout, as nothing else compiled";
}

} // namespace

XkbKeymap KeymapInForce(xkb_context* context) {
    const KeyboardLayoutNames environment{Environment("XKB_DEFAULT_LAYOUT"),
                                          Environment("XKB_DEFAULT_VARIANT")};
    const KeyboardLayoutNames system = SystemLayoutNames();
    // With only the environment's layout set, the order is Environment, Session, Default; a null
    // keymap moves on to the next.
    for (const KeymapSource source : KeymapSourcesInOrder(environment, system))
        if (XkbKeymap keymap = KeymapOfSource(context, source, environment, system)) {
            TraceKeymapTaken(keymap.get(), SourceName(source));
            return keymap;
        }
    // Reached only when even the US layout gave no keymap, so callers must check for null.
    TraceKeymapTaken(nullptr, "any source");
    return nullptr;
}

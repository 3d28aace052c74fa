// Reads the keymap of the desktop's libei keyboard, which comes as a file shared with the desktop.
#include "eis_keymap.h"

#include "xkb_handles.h"

#include <sys/mman.h>

#include <cstring>
#include <string>

// Maps the keymap's descriptor read-only, copies the text out, compiles the copy and derives the
// event codes from it. A missing or non-XKB keymap, a failed mapping or text that does not compile
// leads to EventCodesInForce instead.
EventCodeTable EventCodesOfEisKeyboard(ei_device* device) {
    ei_keymap* keymap = ei_device_keyboard_get_keymap(device);
    if (!keymap || ei_keymap_get_type(keymap) != EI_KEYMAP_TYPE_XKB) return EventCodesInForce();
    const size_t size = ei_keymap_get_size(keymap);
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ei_keymap_get_fd(keymap), 0);
    if (text == MAP_FAILED) return EventCodesInForce();
    // The length ends at the first zero byte or at size, so text without a terminator is not read
    // past size, and the copy outlives the munmap.
    const std::string copy(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size));
    munmap(text, size);
    const XkbContext context = NewXkbContext();
    const XkbKeymap compiled(context ? xkb_keymap_new_from_string(context.get(), copy.c_str(),
                                                                  XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                  XKB_KEYMAP_COMPILE_NO_FLAGS)
                                     : nullptr);
    if (!compiled) return EventCodesInForce();
    TraceKeymapTaken(compiled.get(), "the desktop's libei keyboard");
    return EventCodesOfKeymap(compiled.get());
}

// Every keysym name in the virtual-key table is one that Xlib knows.
#include "keytables.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include <string>

namespace {

TEST(KeysymNames, AllResolve) {
    int named = 0;
    for (uint32_t virtualKey = 0; virtualKey < 256; ++virtualKey) {
        const std::string_view name = KeysymNameOfVirtualKey(virtualKey);
        if (name.empty()) continue;
        ++named;
        EXPECT_NE(XStringToKeysym(std::string(name).c_str()), static_cast<KeySym>(NoSymbol))
            << virtualKey << " " << name;
    }
    EXPECT_GT(named, 0);
}

} // namespace

// A keyboard of the tests' own on a compositor that hands out a libei socket over D-Bus (mutter's and KWin's
// own remote desktop), where no input device can be made: it types into whatever has the focus, the portal's
// dialog included.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Throws what failed, with GLib's reason; frees error.
[[noreturn]] void Fail(const std::string& what, GError* error);

// Calls method of interface at path of service over bus; the reply's first value is a socket (type "h"),
// which is returned. The reply's type is replyType.
int CallForSocket(GDBusConnection* bus, const char* service, const char* path, const char* interface,
                  const char* method, GVariant* parameters, const GVariantType* replyType);

// The typer's life on libei socket fd, named name: prints "ready" once the compositor has resumed its
// keyboard, then types each line read from standard input (see typed_keys.h) and prints "<epoch ms> typed
// LINE" after it, with the moment of the line's last key (a button clicks on its release). Returns the exit
// status; says on standard error why it failed.
int TypeStandardInput(int fd, const std::string& name);

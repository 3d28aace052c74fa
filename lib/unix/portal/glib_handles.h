// Ownership of GLib objects and main-loop sources, for the portal route's parts.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A main-loop source of the default context, removed with its owner.
class LoopSource {
  public:
    LoopSource() = default;
    LoopSource(const LoopSource&) = delete;
    LoopSource& operator=(const LoopSource&) = delete;
    ~LoopSource() { Remove(); }
    void Set(guint id) {
        Remove();
        id_ = id;
    }
    // For a source that ends itself by returning G_SOURCE_REMOVE.
    void Forget() { id_ = 0; }
    void Remove() {
        if (id_ != 0) g_source_remove(std::exchange(id_, 0));
    }

  private:
    guint id_ = 0;
};

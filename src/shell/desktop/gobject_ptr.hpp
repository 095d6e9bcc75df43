#pragma once
// Ownership of one GLib object reference: released with g_object_unref when the holder
// goes, so no path out of a function leaks a pixbuf, a surface's image or a menu.
#include <glib-object.h>

#include <memory>

namespace velmorin::shell::desktop {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
// Text GLib allocated for the caller to free.
using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace velmorin::shell::desktop

/*
 * Provides deleters that let std::unique_ptr release GLib memory with the matching function.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace quibra::host::platform {

// Owning handles for GLib objects and strings.
struct ObjectUnref {
  // g_object_unref() rejects null, unlike g_free().
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
// Takes over a reference the caller already owns; it adds none.
template <class T>
using Object = std::unique_ptr<T, ObjectUnref>;

struct Free {
  void operator()(gpointer memory) const { g_free(memory); }
};
using Chars = std::unique_ptr<char, Free>;

struct ErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;

}  // namespace quibra::host::platform

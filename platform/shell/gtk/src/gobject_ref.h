// Ownership of GObject references.
#pragma once

#include <glib-object.h>

namespace vantory::shell::gtk {

// Owns one reference of a GObject.
template <class T>
struct Ref {
  T* ptr = nullptr;
  Ref() = default;
  explicit Ref(T* adopted) : ptr(adopted) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (ptr) g_object_unref(ptr);
  }
  T* get() const { return ptr; }
};

}  // namespace vantory::shell::gtk

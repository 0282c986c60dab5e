#pragma once

#include <gio/gio.h>

#include <memory>

namespace varno::gtk {

// How a type GLib hands over is given back. Specialised once per type, with that type's own
// unref or free; a type without a specialisation cannot be owned.
template <typename T>
struct Unref;

// A reference or allocation held by exactly one owner, given back when the owner ends.
template <typename T>
using Owned = std::unique_ptr<T, Unref<T>>;

template <auto give_back>
struct UnrefWith {
  template <typename T>
  void operator()(T* held) const {
    give_back(held);
  }
};

// GLib and GIO. The GTK and WebKit types are in owned_webkit.hpp: the launcher sees GIO only.
template <> struct Unref<gchar> : UnrefWith<g_free> {};
template <> struct Unref<gchar*> : UnrefWith<g_strfreev> {};
template <> struct Unref<GError> : UnrefWith<g_error_free> {};
template <> struct Unref<GVariant> : UnrefWith<g_variant_unref> {};
template <> struct Unref<GBytes> : UnrefWith<g_bytes_unref> {};
template <> struct Unref<GObject> : UnrefWith<g_object_unref> {};
template <> struct Unref<GApplication> : UnrefWith<g_object_unref> {};
template <> struct Unref<GInputStream> : UnrefWith<g_object_unref> {};
template <> struct Unref<GNotification> : UnrefWith<g_object_unref> {};
template <> struct Unref<GSimpleAction> : UnrefWith<g_object_unref> {};

// A list of strings it owns, as gtk_file_chooser_get_filenames answers.
struct FreeStringList {
  void operator()(GSList* list) const { g_slist_free_full(list, g_free); }
};
using OwnedStringList = std::unique_ptr<GSList, FreeStringList>;

}  // namespace varno::gtk

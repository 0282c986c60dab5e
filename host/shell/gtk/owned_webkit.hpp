/*
 * Gives GTK, WebKit and JavaScriptCore types their release function, so that Owned can hold them.
 * The match is by exact type, so a GObject subclass needs its own line even when the release is
 * the same g_object_unref.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/shell/gtk/owned.hpp"

namespace varno::gtk {

// GTK and WebKit types, as owned.hpp does for GLib's.
template <> struct Unref<GtkApplication> : UnrefWith<g_object_unref> {};
template <> struct Unref<GtkFileChooserNative> : UnrefWith<g_object_unref> {};
template <> struct Unref<WebKitWebContext> : UnrefWith<g_object_unref> {};
template <> struct Unref<WebKitWebsiteDataManager> : UnrefWith<g_object_unref> {};
template <> struct Unref<WebKitUserContentManager> : UnrefWith<g_object_unref> {};
template <> struct Unref<WebKitURISchemeResponse> : UnrefWith<g_object_unref> {};
// This type and the message reply below are not GObjects, so each has its own unref.
template <> struct Unref<WebKitUserScript> : UnrefWith<webkit_user_script_unref> {};
template <> struct Unref<WebKitScriptMessageReply> : UnrefWith<webkit_script_message_reply_unref> {};
template <> struct Unref<JSCContext> : UnrefWith<g_object_unref> {};
template <> struct Unref<JSCValue> : UnrefWith<g_object_unref> {};

}  // namespace varno::gtk

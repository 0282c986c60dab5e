/*
 * Keeps the web view's background in step with the light or dark preference. Portal answers and
 * portal change signals are reduced to a number and written to GTK's prefer-dark setting; they
 * never touch the view. That write, like a change of theme name, raises a notify signal whose
 * handler works out the preference afresh and repaints. The GTK setting is thus the one meeting
 * point of both halves, and the view still follows GTK alone when no portal answers.
 */
#include "host/shell/gtk/color_scheme.hpp"

#include <gtk/gtk.h>

#include <initializer_list>

#include "host/shell/gtk/owned.hpp"

namespace varno::gtk {

namespace {

// The page's --bg in each scheme (ui/styles.css), drawn until the page paints its own.
constexpr GdkRGBA kLightBackground{0xFA / 255.0, 0xFA / 255.0, 0xFA / 255.0, 1.0};
constexpr GdkRGBA kDarkBackground{0x16 / 255.0, 0x18 / 255.0, 0x1E / 255.0, 1.0};

// A missing name counts as light. The ":dark" ending is the variant form used in GTK_THEME, so
// "Adwaita:dark" matches just as "Adwaita-dark" does.
bool names_dark_theme(const char* name) {
  return name != nullptr && (g_str_has_suffix(name, "-dark") || g_str_has_suffix(name, "-Dark") ||
                             g_str_has_suffix(name, ":dark"));
}

// WebKitGTK's own rule for prefers-color-scheme, so the background and the page agree.
bool prefers_dark(GtkSettings* settings) {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  // g_object_get hands out a copy of the string, which has to be freed here.
  Owned<gchar> theme(theme_name);
  const char* forced = g_getenv("GTK_THEME");
  // GTK_THEME replaces the theme's name rather than adding to it: with GTK_THEME=Adwaita and a
  // theme named "Adwaita-dark" the answer is light, unless the prefer-dark setting is on.
  return prefer_dark || names_dark_theme(forced != nullptr ? forced : theme.get());
}

void paint_background(WebKitWebView* view) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(view));
  webkit_web_view_set_background_color(view,
                                       prefers_dark(settings) ? &kDarkBackground : &kLightBackground);
}

void on_preference_changed(GtkSettings*, GParamSpec*, gpointer main) {
  if (WebKitWebView* view = static_cast<const MainWindow*>(main)->view) paint_background(view);
}

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr guint32 kPrefersDark = 1;
constexpr int kPortalTimeoutMs = 500;

// The value of color-scheme; "Read" wraps it in one variant more than "ReadOne" and the signal.
guint32 color_scheme_of(GVariant* value) {
  // Takes a reference of its own, since Owned gives one up at the end and the caller still holds
  // its value.
  Owned<GVariant> inner(g_variant_ref(value));
  while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT))
    inner.reset(g_variant_get_variant(inner.get()));
  // A value of another type reads as 0, which is handled like "no preference".
  return g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(inner.get())
                                                                   : 0;
}

// "No preference" and "prefer light" give GTK back the setting it started with.
void apply_portal_scheme(guint32 scheme, gpointer started_dark) {
  // With a start value of 0, scheme 1 sets dark and a later 2 sets light again; with a start value
  // of 1 the result is dark for every scheme.
  gboolean dark = scheme == kPrefersDark || GPOINTER_TO_INT(started_dark) != 0;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

void on_portal_read(GObject* bus, GAsyncResult* result, gpointer started_dark) {
  GError* failure = nullptr;
  Owned<GVariant> reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failure));
  Owned<GError> error(failure);
  // No portal, or none that knows the setting: GTK's own settings decide.
  if (!reply) return;
  // The reply is a one-element tuple, "(v)", so the setting is its child 0.
  Owned<GVariant> value(g_variant_get_child_value(reply.get(), 0));
  apply_portal_scheme(color_scheme_of(value.get()), started_dark);
}

void on_portal_setting_changed(GDBusConnection*, const char*, const char*, const char*,
                               const char*, GVariant* parameters, gpointer started_dark) {
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* setting = nullptr;
  // "&s" lends strings that belong to the parameters, while "v" returns a new reference; that is
  // why only the setting is put into an Owned.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &setting);
  Owned<GVariant> value(setting);
  // The subscription filters on the namespace alone, so changes to other appearance keys arrive
  // here too and are dropped.
  if (g_strcmp0(name_space, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0)
    apply_portal_scheme(color_scheme_of(value.get()), started_dark);
}

}  // namespace

SignalConnections follow_color_scheme(const MainWindow* main) {
  // Painted once by hand, because the connections below report changes only.
  paint_background(main->view);
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(main->view));
  SignalConnections connections;
  for (const char* signal : {"notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme"})
    connections.push_back(std::make_unique<SignalConnection>(
        settings, signal, G_CALLBACK(on_preference_changed), const_cast<MainWindow*>(main)));
  return connections;
}

void follow_portal_color_scheme(GDBusConnection* bus) {
  if (bus == nullptr) return;
  gboolean started_dark = FALSE;
  // Read before the portal can change the setting; read later, it could return the portal's own
  // value as the starting one. It travels inside the pointer itself, so there is nothing to free.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &started_dark,
               nullptr);
  gpointer data = GINT_TO_POINTER(started_dark);
  // Subscribed before the read, so no change falls between the two; kept until exit.
  g_dbus_connection_signal_subscribe(bus, kPortalName, kPortalSettings, "SettingChanged",
                                     kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_portal_setting_changed, data, nullptr);
  // Returns at once; the answer reaches on_portal_read through the main loop. After 500 ms without
  // one the call fails there and the setting stays as it was.
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kPortalSettings, "Read",
                         g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, nullptr, on_portal_read, data);
}

}  // namespace varno::gtk

/*
 * Carries the window configuration over to GTK in two steps: the title, sizes and window manager
 * hints first, then the start state and the mapping. Apart from these, a key handler on the view
 * changes its zoom level and holds no state of its own.
 */
#include "host/shell/gtk/window_flags.hpp"

namespace varno::gtk {

namespace {

// What the title bar offers. Window managers read these as hints; GTK 3 has no switch per
// button otherwise.
GdkWMFunction window_functions(const WindowConfig& cfg) {
  int functions = GDK_FUNC_MOVE;
  if (cfg.resizable) functions |= GDK_FUNC_RESIZE;
  if (cfg.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (cfg.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (cfg.closable) functions |= GDK_FUNC_CLOSE;
  return static_cast<GdkWMFunction>(functions);
}

// Ctrl with +, - or 0 zooms the page in, out or back: WebKitGTK binds no keys for it.
gboolean on_zoom_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
  // FALSE passes the key on, so ordinary typing still reaches the page.
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  constexpr double kStep = 1.1;
  auto* view = WEBKIT_WEB_VIEW(widget);
  // Each step multiplies the current level: from 1.0, two steps in give 1.21, and two steps out
  // lead back to 1.0.
  double zoom = webkit_web_view_get_zoom_level(view);
  switch (event->keyval) {
    case GDK_KEY_plus:
    // On layouts where plus is a shifted equals key, this lets Ctrl zoom in without Shift.
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: zoom *= kStep; break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: zoom /= kStep; break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: zoom = 1.0; break;
    default: return FALSE;
  }
  webkit_web_view_set_zoom_level(view, zoom);
  return TRUE;
}

}  // namespace

void apply_window_flags(GtkWindow* window, const WindowConfig& cfg) {
  gtk_window_set_title(window, std::string(cfg.title).c_str());
  gtk_window_set_default_size(window, cfg.width, cfg.height);
  gtk_window_set_resizable(window, cfg.resizable);
  GdkGeometry hints{};
  hints.min_width = cfg.min_width;
  hints.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_deletable(window, cfg.closable);
  gtk_window_set_keep_above(window, cfg.always_on_top);
  gtk_window_set_focus_on_map(window, cfg.focus);
  // Realizing creates the GdkWindow; before that gtk_widget_get_window returns null and the
  // functions could not be set.
  gtk_widget_realize(GTK_WIDGET(window));
  gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window)), window_functions(cfg));
}

std::unique_ptr<SignalConnection> install_zoom_keys(WebKitWebView* view) {
  return std::make_unique<SignalConnection>(view, "key-press-event", G_CALLBACK(on_zoom_key),
                                            nullptr);
}

void show_main_window(GtkWindow* window, const WindowConfig& cfg) {
  // Asked for before mapping, so the window already starts in this state when it appears.
  if (cfg.fullscreen) gtk_window_fullscreen(window);
  if (cfg.maximized) gtk_window_maximize(window);
  // The child is shown even if the window stays hidden, so showing the window later is enough to
  // reveal the view.
  gtk_widget_show(gtk_bin_get_child(GTK_BIN(window)));
  // Must come before gtk_window_present, which would show a hidden window too.
  if (!cfg.visible) return;
  gtk_widget_show(GTK_WIDGET(window));
  if (cfg.focus) gtk_window_present(window);
}

}  // namespace varno::gtk

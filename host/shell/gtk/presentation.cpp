/*
 * Notes when the user last acted on the view, and asks the window manager for the foreground with
 * such a time. That request can be denied without an answer, so a one-shot timer looks at the
 * window afterwards and calls back if it is still not active.
 */
#include "host/shell/gtk/presentation.hpp"

namespace varno::gtk {

namespace {

constexpr guint kActiveCheckMs = 1000;

gboolean on_event(GtkWidget*, GdkEvent* event, gpointer last) {
  GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN)
    *static_cast<guint32*>(last) = gdk_event_get_time(event);
  // FALSE lets the event travel on to the view's other handlers.
  return FALSE;
}

struct ActiveCheck {
  WindowLease lease;
  std::function<void()> refused;
};

gboolean check_active(gpointer data) {
  const auto* check = static_cast<const ActiveCheck*>(data);
  GtkWindow* window = check->lease->window;
  // A window destroyed during the wait counts as neither active nor refused.
  if (window && !gtk_window_is_active(window)) check->refused();
  return G_SOURCE_REMOVE;
}

}  // namespace

std::unique_ptr<SignalConnection> track_user_time(WebKitWebView* view, guint32* last) {
  return std::make_unique<SignalConnection>(view, "event", G_CALLBACK(on_event), last);
}

void present_or_else(const WindowLease& lease, guint32 user_time, std::function<void()> refused) {
  GtkWindow* window = lease->window;
  if (!window) return;
  gtk_window_present_with_time(window, user_time);
  // The destroy notify frees the check with its source, so the lease and callback live as long as
  // the timer.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kActiveCheckMs, check_active,
                     new ActiveCheck{lease, std::move(refused)},
                     [](gpointer data) { delete static_cast<ActiveCheck*>(data); });
}

}  // namespace varno::gtk

#include "host/shell/gtk/notifications.hpp"

#include <string_view>

namespace varno::gtk {

namespace {

constexpr std::string_view kActionPrefix = "show-";

void on_show_screen(GSimpleAction* action, GVariant*, gpointer show) {
  std::string_view name = g_action_get_name(G_ACTION(action));
  (*static_cast<const ShowScreen*>(show))(std::string(name.substr(kActionPrefix.size())));
}

}  // namespace

void add_screen_actions(GApplication* app, const ShowScreen* show) {
  for (const char* screen : {"chat", "setup"}) {
    std::string name = std::string(kActionPrefix) + screen;
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(on_show_screen),
                     const_cast<ShowScreen*>(show));
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
  }
}

void send_notification(GApplication* app, const Notification& notification) {
  GNotification* sent = g_notification_new(notification.title.c_str());
  g_notification_set_body(sent, notification.body.c_str());
  g_notification_set_default_action(sent, ("app." + notification.action).c_str());
  // One per action: a newer reply's notification replaces the one still shown.
  g_application_send_notification(app, notification.action.c_str(), sent);
  g_object_unref(sent);
}

}  // namespace varno::gtk

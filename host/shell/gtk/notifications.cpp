/*
 * Sends desktop notifications and handles their activation. A sent notification names an
 * application action as its default; activating it runs on_show_screen, which takes the screen
 * from the action's name and passes it to the shared ShowScreen. The names added to the
 * application must therefore match those the notifications carry.
 */
#include "host/shell/gtk/notifications.hpp"

#include <string_view>

#include "host/shell/gtk/owned.hpp"

namespace varno::gtk {

namespace {

constexpr std::string_view kActionPrefix = "show-";

void on_show_screen(GSimpleAction* action, GVariant*, gpointer show) {
  // "show-chat" gives "chat".
  std::string_view name = g_action_get_name(G_ACTION(action));
  (*static_cast<const ShowScreen*>(show))(std::string(name.substr(kActionPrefix.size())));
}

}  // namespace

SignalConnections add_screen_actions(GApplication* app, const ShowScreen* show) {
  SignalConnections activations;
  for (const char* screen : {"chat", "setup"}) {
    std::string name = std::string(kActionPrefix) + screen;
    Owned<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
    activations.push_back(std::make_unique<SignalConnection>(
        action.get(), "activate", G_CALLBACK(on_show_screen), const_cast<ShowScreen*>(show)));
    // The map keeps its own reference, so the action outlives this loop's.
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
  }
  return activations;
}

void send_notification(GApplication* app, const Notification& notification) {
  Owned<GNotification> sent(g_notification_new(notification.title.c_str()));
  g_notification_set_body(sent.get(), notification.body.c_str());
  // The "app." prefix is how GIO addresses the actions of the application itself.
  g_notification_set_default_action(sent.get(), ("app." + notification.action).c_str());
  // One per action: a newer reply's notification replaces the one still shown.
  g_application_send_notification(app, notification.action.c_str(), sent.get());
}

}  // namespace varno::gtk

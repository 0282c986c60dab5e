#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/notification.hpp"

namespace varno::gtk {

// What an activated notification asks for: the window forward on `screen` ("chat", "setup").
using ShowScreen = std::function<void(const std::string& screen)>;

// The application's actions "show-chat" and "show-setup", which notifications name as their
// default action. They run `show` while the connections answered live.
SignalConnections add_screen_actions(GApplication* app, const ShowScreen* show);

// Sends `notification` through the application, which picks the desktop's notification
// service. Main thread.
void send_notification(GApplication* app, const Notification& notification);

}  // namespace varno::gtk

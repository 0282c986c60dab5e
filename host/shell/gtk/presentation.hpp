#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/gtk/window_lease.hpp"

namespace varno::gtk {

// Keeps in `*last` the time of the last key press, button press or touch `view` received: the
// time a window manager weighs a later request to bring the window forward against.
std::unique_ptr<SignalConnection> track_user_time(WebKitWebView* view, guint32* last);

// Presents the window with `user_time`; when it is still not the active window a second later,
// runs `refused`. Main thread.
void present_or_else(const WindowLease& lease, guint32 user_time, std::function<void()> refused);

}  // namespace varno::gtk

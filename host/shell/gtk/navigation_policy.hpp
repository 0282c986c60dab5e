#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "host/shell/gtk/signal_connection.hpp"

namespace varno::gtk {

// Receives an outside address the user asked to follow.
using OpenOutside = std::function<void(const std::string& uri)>;

// Keeps the view on the application's own page: navigations (of any frame) to another
// origin and every new window are refused. An outside address the user clicked goes to
// `open_outside`, which applies the open rule; nothing else leaves the view. The policy
// holds while the connection answered lives.
std::unique_ptr<SignalConnection> install_navigation_policy(WebKitWebView* view,
                                                            OpenOutside* open_outside);

}  // namespace varno::gtk

#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <span>
#include <vector>

#include "host/shell/gtk/signal_connection.hpp"

namespace varno::gtk {

// Which entries of WebKit's context menu stay, given each entry's action in menu order
// (separators carry WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION): the text-editing entries and
// "Copy Link". Reload, history, new windows, downloads and the like would throw the page's
// state away or lead nowhere in a one-page application. A separator stays only between two
// kept entries.
std::vector<bool> kept_context_menu_entries(std::span<const WebKitContextMenuAction> actions);

// Filters the view's context menu with `kept_context_menu_entries`, while the connection
// answered lives; a menu left empty is not shown.
std::unique_ptr<SignalConnection> install_context_menu_filter(WebKitWebView* view);

}  // namespace varno::gtk

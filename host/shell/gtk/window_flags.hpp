#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "core/app_config.hpp"
#include "host/shell/gtk/signal_connection.hpp"

namespace varno::gtk {

// The window table's switches on a new main window: size limits, what the window manager
// may do with it, keeping it above others. Before the window is shown.
void apply_window_flags(GtkWindow* window, const WindowConfig& cfg);

// Ctrl with +, - or 0 zooms the view in, out or back (the table's zoom_hotkeys), while the
// connection answered lives.
std::unique_ptr<SignalConnection> install_zoom_keys(WebKitWebView* view);

// Maps the window, unless the table keeps it hidden, and gives it the focus if the table
// says so; fullscreen or maximised when the table starts it that way.
void show_main_window(GtkWindow* window, const WindowConfig& cfg);

}  // namespace varno::gtk

#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/app_config.hpp"

namespace varno::gtk {

// The window table's switches on a new main window: size limits, what the window manager
// may do with it, keeping it above others, the zoom keys. Before the window is shown.
void apply_window_flags(GtkWindow* window, WebKitWebView* view, const WindowConfig& cfg);

// Maps the window, unless the table keeps it hidden, and gives it the focus if the table
// says so; fullscreen or maximised when the table starts it that way.
void show_main_window(GtkWindow* window, const WindowConfig& cfg);

}  // namespace varno::gtk

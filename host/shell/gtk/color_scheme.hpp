#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/gtk/window_lease.hpp"

namespace varno::gtk {

// The view follows the desktop's light or dark preference as WebKit reads it for the page's
// prefers-color-scheme (GTK's prefer-dark setting, then GTK_THEME, then the theme's name): its
// background is the page's own for that scheme before the first frame, and again after every
// change while the connections answered live. The settings outlive the view: a change after
// the window is gone finds `main` empty and paints nothing.
SignalConnections follow_color_scheme(const MainWindow* main);

// The desktop portal's colour scheme, where a portal runs on `bus`, becomes GTK's prefer-dark
// setting, which GTK's theme and WebKit follow: read once without waiting for the answer (a
// missing or stalled portal must never hold up start-up), then kept up to date from its
// change signal.
void follow_portal_color_scheme(GDBusConnection* bus);

}  // namespace varno::gtk

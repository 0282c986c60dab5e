/*
 * Forwards the change signal of GLib's network monitor to the shell as a host event.
 */
#include "host/shell/gtk/network_watch.hpp"

#include <gio/gio.h>

namespace varno::gtk {

namespace {

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer shell) {
  // gboolean is an int; the comparison makes the JSON value true or false rather than 1 or 0.
  static_cast<Shell*>(shell)->emit("network-changed",
                                   nlohmann::json{{"available", available != FALSE}});
}

}  // namespace

std::unique_ptr<SignalConnection> watch_network(Shell& shell) {
  return std::make_unique<SignalConnection>(g_network_monitor_get_default(), "network-changed",
                                            G_CALLBACK(on_network_changed), &shell);
}

}  // namespace varno::gtk

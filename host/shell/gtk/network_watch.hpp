#pragma once

#include <memory>

#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/shell.hpp"

namespace varno::gtk {

// Tells the page of every change GLib's network monitor reports, as the host event
// "network-changed" with {"available": bool}: a page waiting for the service tries again at
// once instead of at its next retry. Reported for as long as the returned connection lives.
std::unique_ptr<SignalConnection> watch_network(Shell& shell);

}  // namespace varno::gtk

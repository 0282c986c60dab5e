#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/gtk/window_lease.hpp"
#include "host/shell/window_shell.hpp"

namespace varno::gtk {

// Carries page calls of the main view to the host.
struct ScriptBridge {
  WindowLease lease;
  PageCallHandler on_page_call;
};

// Installs, at document start in the top frame only, the transport followed by the
// bridge object and the link-click script, and answers the transport's messages. A
// message is refused unless the view shows the application's own page. The messages
// reach `bridge` while the connection answered lives.
std::unique_ptr<SignalConnection> install_script_bridge(WebKitUserContentManager* content,
                                                        ScriptBridge* bridge,
                                                        const std::string& service_origin);

}  // namespace varno::gtk

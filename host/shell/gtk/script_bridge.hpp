#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "host/shell/window_shell.hpp"

namespace varno::gtk {

// Carries page calls of one view to the host. The view and the handler must outlive the
// content manager's signal connection.
struct ScriptBridge {
  WebKitWebView* view = nullptr;
  PageCallHandler on_page_call;
};

// Installs, at document start in the top frame only, the transport followed by the
// bridge object and the link-click script, and answers the transport's messages. A
// message is refused unless the view shows the application's own page.
void install_script_bridge(WebKitUserContentManager* content, ScriptBridge* bridge,
                           const std::string& service_origin);

}  // namespace varno::gtk

#pragma once

#include <string>

#include "core/app_config.hpp"
#include "core/outcome.hpp"
#include "host/shell/shell.hpp"

namespace varno {

// Opens an address with the desktop's default handler under the web-address rule
// (host/opener.hpp).
Outcome open_url(const std::string& url);

Outcome get_app_version(const AppConfig& config);

// The page's Ctrl+Q and Ctrl+W: the application ends after answering.
Outcome quit_app(Shell& shell);

// A desktop notification from the page; `action` is "show-chat" or "show-setup".
Outcome notify(Shell& shell, const std::string& title, const std::string& body,
               const std::string& action);

// The page's chat channel is ready after its terminal opened: the window comes forward again.
Outcome present_window(Shell& shell);

}  // namespace varno

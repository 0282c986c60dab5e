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

}  // namespace varno

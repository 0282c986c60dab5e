#pragma once

#include <string>

#include "core/app_config.hpp"
#include "core/outcome.hpp"

namespace varno {

// Opens an address with the desktop's default handler under the web-address rule
// (host/opener.hpp).
Outcome open_url(const std::string& url);

Outcome get_app_version(const AppConfig& config);

}  // namespace varno

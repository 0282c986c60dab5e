#pragma once

#include <string>

#include "core/app_config.hpp"
#include "core/outcome.hpp"

namespace varno {

// Hands an address to the desktop's opener (xdg-open found on PATH) as its only
// argument, without a shell and without waiting. Only absolute http, https, mailto
// and tel addresses are handed over, and no mail link that attaches files; anything else
// is refused and nothing starts.
Outcome open_url(const std::string& url);

Outcome get_app_version(const AppConfig& config);

}  // namespace varno

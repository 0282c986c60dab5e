#pragma once

#include <string>

#include "core/outcome.hpp"

namespace varno {

// Device-code sign-in, before any API key exists: neither request reads the settings
// file or sends a key. Both answer the service's JSON unchanged.
Outcome create_device_code();
Outcome poll_device_code(const std::string& code);

}  // namespace varno

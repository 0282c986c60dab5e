#pragma once

#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// Device-code sign-in, before any API key exists: neither request reads the settings
// file or sends a key. Both answer the service's JSON unchanged.
Outcome create_device_code(const Places& places);
Outcome poll_device_code(const Places& places, const std::string& code);

}  // namespace varno

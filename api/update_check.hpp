#pragma once

#include "core/app_config.hpp"
#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// Asks the service whether a version newer than ours exists; its answer
// ({"updateAvailable","version"}) is returned unchanged. Needs no API key.
Outcome check_for_updates(const AppConfig& config, const Places& places);

}  // namespace varno

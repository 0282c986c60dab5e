/*
 * Sends the configured version as the `current` query parameter and hands back fetch_json's
 * outcome as it is.
 */
#include "api/update_check.hpp"

#include "core/http_client.hpp"

namespace varno {

Outcome check_for_updates(const AppConfig& config, const Places& places) {
  return fetch_json(
      {.method = HttpMethod::Get,
       .url = places.service_url("/api/desktop/latest?current=" + std::string(config.version))});
}

}  // namespace varno

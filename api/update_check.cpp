#include "api/update_check.hpp"

#include "core/app_config.hpp"
#include "core/http_client.hpp"

namespace varno {

Outcome check_for_updates(const AppConfig& config) {
  return fetch_json(
      {.method = HttpMethod::Get,
       .url = service_url("/api/desktop/latest?current=" + std::string(config.version))});
}

}  // namespace varno

#include "api/update_check.hpp"

#include "api/api_request.hpp"
#include "api/http_client.hpp"

namespace varno {

Outcome check_for_updates(const AppConfig& config) {
  return fetch_json(
      {.method = HttpMethod::Get,
       .url = service_url("/api/desktop/latest?current=" + std::string(config.version))});
}

}  // namespace varno

#include "account/device_sign_in.hpp"

#include "core/http_client.hpp"

namespace varno {

Outcome create_device_code(const Places& places) {
  return fetch_json({.method = HttpMethod::Post, .url = places.service_url("/api/auth/device")});
}

// The code goes into the query as the page passed it.
Outcome poll_device_code(const Places& places, const std::string& code) {
  return fetch_json(
      {.method = HttpMethod::Get, .url = places.service_url("/api/auth/device/poll?code=" + code)});
}

}  // namespace varno

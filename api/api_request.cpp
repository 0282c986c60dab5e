/*
 * Sends authenticated JSON requests to the service. api_get, api_post and api_patch supply the
 * method and body, and api_request does the shared work: it reads the stored key, checks that it
 * can stand in a header, then gives URL, key and body to fetch_json. A failure at either key step
 * returns before any request is made.
 */
#include "api/api_request.hpp"

#include <optional>

#include "account/api_key.hpp"
#include "core/http_client.hpp"

namespace varno {

namespace {

constexpr std::string_view kKeyUnsendable =
    "API key contains characters that cannot be sent. Enter it again in Settings.";

Outcome api_request(const Places& places, HttpMethod method, std::string_view path,
                    std::optional<std::string> body,
                    std::size_t max_body_bytes = kDefaultMaxBodyBytes) {
  Result<std::string> key = get_api_key(places);
  if (!key) return key.reason();
  if (!is_sendable_header_value(*key)) return Outcome::failure(std::string(kKeyUnsendable));
  // `path` must start with a slash, since it is joined as is: "/account" becomes
  // "/api/v1/account".
  return fetch_json({.method = method,
                     .url = places.service_url("/api/v1" + std::string(path)),
                     .authorization = "Bearer " + *key,
                     .json_body = std::move(body)},
                    {.max_body_bytes = max_body_bytes});
}

}  // namespace

Outcome api_get(const Places& places, std::string_view path, std::size_t max_body_bytes) {
  return api_request(places, HttpMethod::Get, path, std::nullopt, max_body_bytes);
}

// Takes no limit of its own, so the answer is read under kDefaultMaxBodyBytes.
Outcome api_post(const Places& places, std::string_view path, const Json& body) {
  return api_request(places, HttpMethod::Post, path, json_text(body));
}

Outcome api_patch(const Places& places, std::string_view path, const Json& body) {
  return api_request(places, HttpMethod::Patch, path, json_text(body));
}

}  // namespace varno

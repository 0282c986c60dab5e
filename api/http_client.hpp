#pragma once

#include <optional>
#include <string>

#include "host/outcome.hpp"

namespace varno {

enum class HttpMethod { Get, Post, Patch };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Sent as "Authorization: Bearer <key>", only to the origin of `url`: a redirect to any
  // other scheme, host or port drops it for the rest of the request.
  std::optional<std::string> bearer_key = std::nullopt;
  // Sent with "Content-Type: application/json". A POST without one sends an empty body.
  std::optional<std::string> json_body = std::nullopt;
};

// Bounds that keep a dead or stalled service from holding a command forever.
struct TransferLimits {
  long connect_timeout_ms = 10'000;
  // The transfer is abandoned when less than 1 byte/s arrives for this long.
  long stall_seconds = 30;
};

// Sends one request on a client of its own (up to 10 redirects) and answers the response
// body parsed as JSON whatever the HTTP status, or the error text:
//   "error sending request for url (<url>)"       the request could not be sent
//   "error following redirect for url (<url>)"    a redirect could not be followed
//   the client's description of the failure       the body could not be read to its end
//   "error decoding response body"                the body is empty or not JSON
// Error texts never carry the key. Blocks; call it off the UI thread.
Outcome fetch_json(const HttpRequest& request, const TransferLimits& limits = {});

}  // namespace varno

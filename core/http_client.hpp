#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace varno {

enum class HttpMethod { Get, Post, Patch };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // The value of an Authorization header, sent only to the origin of `url`: a redirect to
  // any other scheme, host or port drops it for the rest of the request.
  std::optional<std::string> authorization = std::nullopt;
  // Sent with "Content-Type: application/json". A POST without one sends an empty body.
  std::optional<std::string> json_body = std::nullopt;
};

// The bounds every request has unless its caller passes others (tests pass lower ones).
inline constexpr long kDefaultConnectTimeoutMs = 10'000;
inline constexpr long kDefaultStallSeconds = 30;
inline constexpr std::chrono::milliseconds kDefaultRequestTimeout = std::chrono::seconds(60);
inline constexpr std::size_t kDefaultMaxBodyBytes = 64 * 1024 * 1024;

// Bounds that keep a dead, stalled or hostile service from holding a command forever or
// exhausting the machine's memory.
struct TransferLimits {
  long connect_timeout_ms = kDefaultConnectTimeoutMs;
  // The transfer is abandoned when less than 1 byte/s arrives for this long.
  long stall_seconds = kDefaultStallSeconds;
  // The whole request, redirects included, from its start.
  std::chrono::milliseconds request_timeout = kDefaultRequestTimeout;
  // Longest body read, of the answer or of a redirect; a longer one is dropped at once.
  std::size_t max_body_bytes = kDefaultMaxBodyBytes;
};

// Whether `value` can stand in an HTTP header value as it is: no NUL, CR, LF, other
// control character but tab, nor DEL.
bool is_sendable_header_value(std::string_view value);

// Sends one request on a client of its own (up to 10 redirects) and answers the response
// body parsed as JSON whatever the HTTP status, or the error text:
//   "error sending request for url (<url>)"       the request could not be sent
//   "error following redirect for url (<url>)"    a redirect could not be followed
//   "request timed out for url (<url>)"           past limits.request_timeout
//   "response body too large for url (<url>)"     a body past limits.max_body_bytes
//   the client's description of the failure       the body could not be read to its end
//   "error decoding response body"                the body is empty or not JSON
// An Authorization value that is not a sendable header value is never sent: "error sending
// request". Error texts never carry the Authorization value. Blocks; call it off the UI thread.
Outcome fetch_json(const HttpRequest& request, const TransferLimits& limits = {});

}  // namespace varno

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/http_client.hpp"
#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// The longest body of a list answer (websites, opportunities, articles, comments) and of the
// account: 100,000 items of some 160 bytes each fit, and a hostile body past it is dropped
// before it is parsed (the default bound, for the rest, is four times that).
inline constexpr std::size_t kListBodyBytes = 16 * 1024 * 1024;

// One authenticated request to the service's REST API: the URL is the service origin,
// "/api/v1" and `path` (which already holds any query; nothing is encoded). The stored key
// is read afresh and sent as "Authorization: Bearer <key>"; without one the settings error
// is answered and nothing is sent, and so is "API key contains characters that cannot be
// sent. Enter it again in Settings." for a key that cannot stand in a header whole. Answers
// the response body as JSON whatever the status, or the error text of fetch_json. A GET may
// lower the longest body read (past it, fetch_json's "response body too large"). Blocking;
// call from an asynchronous command body.
Outcome api_get(const Places& places, std::string_view path,
                std::size_t max_body_bytes = kDefaultMaxBodyBytes);
Outcome api_post(const Places& places, std::string_view path, const Json& body);
Outcome api_patch(const Places& places, std::string_view path, const Json& body);

}  // namespace varno

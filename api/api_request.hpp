#pragma once

#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace varno {

// One authenticated request to the service's REST API: the URL is the service origin,
// "/api/v1" and `path` (which already holds any query; nothing is encoded). The stored key
// is read afresh and sent as "Authorization: Bearer <key>"; without one the settings error
// is answered and nothing is sent, and so is "API key contains characters that cannot be
// sent. Enter it again in Settings." for a key that cannot stand in a header whole. Answers the response body as JSON whatever the status,
// or the error text of fetch_json. Blocking; call from an asynchronous command body.
Outcome api_get(std::string_view path);
Outcome api_post(std::string_view path, const Json& body);
Outcome api_patch(std::string_view path, const Json& body);

}  // namespace varno

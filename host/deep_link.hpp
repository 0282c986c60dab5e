#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/outcome.hpp"

namespace varno {

// What the page receives for one accepted link.
struct DeepLink {
  std::string action;                         // the URL's host, exactly as parsed
  std::map<std::string, std::string> params;  // the query; the last of a repeated name wins
  std::string url;                            // the string that was parsed, unchanged
};

// Accepts only absolute URLs with the scheme "varno" and a non-empty host. Port, user
// information, path and fragment play no part. No side effects.
std::optional<DeepLink> parse_deep_link(const std::string& url);

// {"action", "params", "url"}.
Json deep_link_json(const DeepLink& link);

}  // namespace varno

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// Parses the host of a URL with a non-special scheme: "[" IPv6 "]" or an opaque host.
// Answers the serialised host, or nothing when the URL must fail to parse.
std::optional<std::string> parse_non_special_host(std::u32string_view input);

}  // namespace varno

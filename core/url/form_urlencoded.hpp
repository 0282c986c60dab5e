#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varno {

// The application/x-www-form-urlencoded parser: pieces split at "&" (empty ones skipped),
// each at its first "="; "+" is a space; percent-escapes are decoded and invalid UTF-8
// becomes U+FFFD. Pairs come back in input order, repeated names included.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input);

}  // namespace varno

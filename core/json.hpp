#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

using Json = nlohmann::json;

// How deep arrays and objects may nest in JSON the host reads: deeper input is refused as
// malformed, so no value the host holds can exhaust the stack of code that walks it.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The one way the host reads JSON (files, service bodies, bridge messages): the whole of
// `text` must be one JSON value nested at most kMaxJsonDepth deep. A NUL byte anywhere
// makes it malformed, as it is in JSON. Nothing when the text is not such JSON.
std::optional<Json> parse_json(std::string_view text);

// Compact JSON text. Invalid UTF-8 inside strings (from files or the network) becomes
// U+FFFD instead of throwing. Written without recursion, so no value is too deep to write.
std::string json_text(const Json& value);

}  // namespace varno

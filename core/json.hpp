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

// How many values (scalars, arrays and objects, the outermost included) one text may hold:
// past it the text is refused while it is read, before the rest is built, so no answer can
// grow into gigabytes of values (an empty object takes some 80 bytes, from its 3 bytes of
// text). Lists of 100,000 items of a few dozen values each still parse.
inline constexpr std::size_t kMaxJsonValues = 4'000'000;

// The one way the host reads JSON (files, service bodies, bridge messages): the whole of
// `text` must be one JSON value nested at most kMaxJsonDepth deep and holding at most
// kMaxJsonValues values. A NUL byte anywhere makes it malformed, as it is in JSON. Nothing
// when the text is not such JSON.
std::optional<Json> parse_json(std::string_view text);

// Compact JSON text. Invalid UTF-8 inside strings (from files or the network) becomes
// U+FFFD instead of throwing. Written without recursion, so no value is too deep to write.
std::string json_text(const Json& value);

}  // namespace varno

#pragma once

#include <string>
#include <string_view>

namespace varno {

// Decodes UTF-8 as the WHATWG Encoding Standard does: each maximal invalid subpart
// becomes one U+FFFD, so the result matches what a browser or Node produces.
std::u32string decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The bytes again, with every invalid sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace varno

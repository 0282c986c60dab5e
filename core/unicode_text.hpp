#pragma once

#include <string>
#include <string_view>

namespace varno {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether a code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// `text` (well-formed UTF-8) without White_Space code points at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace varno

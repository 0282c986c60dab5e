#pragma once

#include <string>
#include <string_view>

namespace varno {

// UTF-8 text. One decoder serves every function here: it reads UTF-8 as the WHATWG Encoding
// Standard does, taking each maximal ill-formed subpart as one U+FFFD, so results match what
// a browser or Node produces.

// The code points of `bytes`, each maximal ill-formed subpart as U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// Appends `code_point` (a scalar value) encoded as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether a code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// `text` (well-formed UTF-8) without White_Space code points at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace varno

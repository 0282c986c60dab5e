#pragma once

#include <string>
#include <string_view>

namespace varno {

// The percent-encode sets of the URL Standard that non-special URLs use. Each set
// holds the C0 controls and every code point above U+007E, plus the listed ones.
enum class EncodeSet {
  C0Control,
  Fragment,  // space " < > `
  Query,     // space " # < >
  Path,      // the query set and ? ` { }
  Userinfo,  // the path set and / : ; = @ [ \ ] ^ |
};

// Appends the code point, UTF-8 encoded, each byte as %XX when the set holds it.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);

// Turns every "%" followed by two hex digits into that byte; anything else stays.
std::string percent_decode(std::string_view input);

bool is_ascii_digit(char32_t c);
bool is_ascii_hex_digit(char32_t c);

}  // namespace varno

/*
 * Escapes text for URL components and reverses such escapes byte by byte. Encoding decides per
 * code point, then escapes its UTF-8 bytes; decoding yields raw bytes that need not be valid
 * UTF-8, so callers wanting text must check them. "%" is in none of the sets, so escapes already
 * in the text pass through instead of being doubled.
 */
#include "core/url/percent_encoding.hpp"

#include "core/unicode_text.hpp"

namespace varno {

namespace {

bool in_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  std::u32string_view extra;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      extra = U" \"<>`";
      break;
    case EncodeSet::Query:
      extra = U" \"#<>";
      break;
    case EncodeSet::Path:
      extra = U" \"#<>?`{}";
      break;
    case EncodeSet::Userinfo:
      extra = U" \"#<>?`{}/:;=@[\\]^|";
      break;
  }
  return extra.find(c) != std::u32string_view::npos;
}

// Expects a checked hex digit; whatever is not 0-9 or a-f is treated as A-F.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

}  // namespace

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_hex_digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set) {
  if (!in_set(code_point, set)) {
    // Code points outside the set are at most 0x7E, so they fit one byte.
    out.push_back(static_cast<char>(code_point));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  // U+00E9 becomes the bytes C3 A9 and so "%C3%A9".
  append_utf8(bytes, code_point);
  for (unsigned char byte : bytes) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
}

std::string percent_decode(std::string_view input) {
  auto byte_at = [input](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(byte_at(i + 1)) &&
        is_ascii_hex_digit(byte_at(i + 2))) {
      out.push_back(static_cast<char>(hex_value(byte_at(i + 1)) * 16 + hex_value(byte_at(i + 2))));
      // Skipping both digits means text is decoded once: "%2541" becomes "%41", not "A".
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace varno

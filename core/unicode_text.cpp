#include "core/unicode_text.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace varno {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code_point;  // U+FFFD for an ill-formed subpart
  bool valid;
};

// The one decoder: the code point at `i`, moving `i` past it, or past the maximal ill-formed
// subpart there (at least one byte). ICU's U8_NEXT follows the W3C/WHATWG practice for that.
Decoded next_code_point(std::string_view text, std::size_t& i) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  UChar32 c;
  U8_NEXT(bytes, i, text.size(), c);
  if (c < 0) return {kReplacement, false};
  return {static_cast<char32_t>(c), true};
}

}  // namespace

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) out.push_back(next_code_point(bytes, i).code_point);
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, code_point);
  out.append(reinterpret_cast<const char*>(buffer), length);
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();)
    if (!next_code_point(bytes, i).valid) return false;
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t start = i;
    if (next_code_point(bytes, i).valid)
      out.append(bytes.substr(start, i - start));
    else
      append_utf8(out, kReplacement);
  }
  return out;
}

// The White_Space property as a fixed table rather than ICU's data, so the set cannot move
// with the ICU version installed.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    Decoded d = next_code_point(text, i);
    if (!(d.valid && is_white_space(d.code_point))) {
      if (begin == text.size()) begin = start;
      end = i;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace varno

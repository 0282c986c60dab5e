#include "core/unicode_text.hpp"

#include <cstdint>

namespace varno {

namespace {

struct Decoded {
  char32_t code_point;
  size_t length;  // bytes taken; for an ill-formed sequence its maximal subpart (at least 1)
  bool valid;
};

// Allowed range of the second byte for each lead byte (Unicode table 3-7); later
// continuation bytes are always 0x80..0xBF.
Decoded decode_at(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  size_t need;
  uint8_t low = 0x80, high = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return {0, k, false};
    uint8_t b = byte(i + k);
    if (b < low || b > high) return {0, k, false};
    cp = (cp << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {cp, need + 1, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    Decoded d = decode_at(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    Decoded d = decode_at(bytes, i);
    if (d.valid)
      out.append(bytes.substr(i, d.length));
    else
      out.append("\xEF\xBF\xBD");
    i += d.length;
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = text.size(), end = 0;
  for (size_t i = 0; i < text.size();) {
    Decoded d = decode_at(text, i);
    if (!(d.valid && is_white_space(d.code_point))) {
      if (begin == text.size()) begin = i;
      end = i + d.length;
    }
    i += d.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace varno

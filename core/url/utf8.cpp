/*
 * Converts between UTF-8 bytes and code points. The decoder is a small state machine: a lead byte
 * sets how many continuation bytes are needed and, for some leads, narrows the range allowed for
 * the next one, so a malformed sequence is caught at its first wrong byte. Re-encoding the decoded
 * text gives the repaired copy, in which well-formed input comes back unchanged.
 */
#include "core/url/utf8.hpp"

namespace varno {

std::u32string decode_utf8(std::string_view bytes) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  out.reserve(bytes.size());
  char32_t code_point = 0;
  int needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (byte <= 0x7F) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 followed by less than A0 would be an overlong form, ED followed by more than 9F a
        // surrogate.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        code_point = byte & 0xF;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // F0 followed by less than 90 would be overlong, F4 followed by more than 8F past
        // U+10FFFF.
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = byte & 0x7;
      } else {
        out.push_back(kReplacement);
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence ends before this byte, which starts over on its own.
      needed = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kReplacement);
      // Stepping back re-reads this byte as a lead: E2 82 41 gives U+FFFD, then "A".
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
    if (--needed == 0) out.push_back(code_point);
  }
  if (needed != 0) out.push_back(kReplacement);
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  // Just a starting size: one bad byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (char32_t c : decode_utf8(bytes)) append_utf8(out, c);
  return out;
}

}  // namespace varno

/*
 * Turns the host text of a URL into its serialised form or rejects it. Bracketed text is parsed
 * into eight 16-bit pieces and written back as compressed lower-case hex, so different spellings
 * of one address give the same string. Other text is percent-encoded code point by code point,
 * with no lower-casing and no decoding of existing escapes. An empty host is accepted and stays
 * empty.
 */
#include "core/url/host_parser.hpp"

#include <array>
#include <cstdint>

#include "core/url/percent_encoding.hpp"

namespace varno {

namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

bool is_forbidden_host_code_point(char32_t c) {
  // The literal begins with NUL, so its length is passed explicitly; a length found by scanning
  // would be zero.
  return std::u32string_view(U"\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::u32string_view::npos;
}

std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  std::optional<int> compress;
  std::size_t pointer = 0;
  // Reading past the end gives a value no code point has, so lookahead needs no separate bounds
  // checks.
  auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
  constexpr char32_t kEnd = 0xFFFFFFFF;

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  while (at(pointer) != kEnd) {
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      char32_t c = at(pointer);
      unsigned digit = is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * 16 + digit;
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hex, so the pointer goes back to read them as decimal.
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != kEnd) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) != '.' || numbers_seen >= 4) return std::nullopt;
          ++pointer;
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          unsigned number = at(pointer) - '0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // A second digit after a leading zero is refused: "01" fails, "0" passes.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two decimals share one piece: "1.2" gives 1 * 0x100 + 2 = 0x0102.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == kEnd) return std::nullopt;
    } else if (at(pointer) != kEnd) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // Pieces after "::" were stored right behind the gap and now move to the end. For "::1",
  // compress is 1 and piece_index 2, so one swap moves the 1 from index 1 to index 7.
  if (compress) {
    int swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    int run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    // Strictly greater keeps the first of equal runs, and best starting at 1 leaves a lone zero
    // written as "0".
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run > 0 ? run : 1;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      // Past index 0 the previous piece already wrote one colon, so a single one completes the
      // "::".
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    std::string piece;
    for (unsigned value = address[i]; value > 0 || piece.empty(); value >>= 4)
      piece.insert(piece.begin(), kHex[value & 0xF]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

}  // namespace

std::optional<std::string> parse_non_special_host(std::u32string_view input) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails here too, so the length is at least 2 before 2 is subtracted.
    if (input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  std::string host;
  for (char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    append_percent_encoded(host, c, EncodeSet::C0Control);
  }
  return host;
}

}  // namespace varno

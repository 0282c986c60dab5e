/*
 * Splits form-encoded text into decoded name and value pairs, cutting at the raw delimiters first
 * so that an escaped "%26" or "%3D" stays part of its text.
 */
#include "core/url/form_urlencoded.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "core/url/percent_encoding.hpp"

namespace varno {

namespace {

std::string decode_component(std::string_view text) {
  std::string spaced(text);
  // Plus signs become spaces before escapes are decoded, so "%2B" still yields a real plus.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return utf8_lossy(percent_decode(spaced));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // After the last piece, start is size + 1, which ends the loop.
  while (start <= input.size()) {
    std::size_t end = std::min(input.find('&', start), input.size());
    std::string_view piece = input.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? "" : piece.substr(equals + 1);
    pairs.emplace_back(decode_component(name), decode_component(value));
  }
  return pairs;
}

}  // namespace varno

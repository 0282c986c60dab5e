/*
 * Parses absolute URLs with non-special schemes into components and writes components back as
 * text. Input is first decoded and stripped into a UTF-32 buffer, and views into it are cut from
 * left to right: scheme, then authority and path, rooted path or opaque path, then query and
 * fragment. Components are stored already percent-encoded, so serialising just joins them. A
 * failure in a step discards the partly filled result and yields nothing.
 */
#include "core/url/url.hpp"

#include <array>

#include "core/unicode_text.hpp"
#include "core/url/host_parser.hpp"
#include "core/url/percent_encoding.hpp"

namespace varno {

namespace {

using Input = std::u32string_view;

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_special_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 6> kSpecial = {"ftp",   "file", "http",
                                                        "https", "ws",   "wss"};
  for (auto special : kSpecial)
    if (scheme == special) return true;
  return false;
}

// Leading and trailing C0 controls and spaces go, and tabs and newlines anywhere.
std::u32string preprocess(std::string_view input) {
  std::u32string decoded = decode_utf8(input);
  std::size_t begin = 0, end = decoded.size();
  while (begin < end && decoded[begin] <= 0x20) ++begin;
  while (end > begin && decoded[end - 1] <= 0x20) --end;
  std::u32string out;
  for (std::size_t i = begin; i < end; ++i)
    if (decoded[i] != '\t' && decoded[i] != '\n' && decoded[i] != '\r') out.push_back(decoded[i]);
  return out;
}

std::string encode(Input text, EncodeSet set) {
  std::string out;
  for (char32_t c : text) append_percent_encoded(out, c, set);
  return out;
}

// `lower` must already be lower case; only `text` is folded.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Works on an encoded segment: "%" passes through encoding unchanged, so an escaped dot such as
// "%2E" is still seen here.
bool is_single_dot(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

// The authority: user information up to the last "@", then host and port. False when
// the URL fails to parse.
bool parse_authority(Input authority, Url& url) {
  // Taking the last "@" lets earlier ones be user text: "a@b@host" gives the username "a%40b" and
  // the host "host".
  std::size_t at = authority.rfind('@');
  if (at != Input::npos) {
    Input userinfo = authority.substr(0, at);
    std::size_t colon = userinfo.find(':');
    url.username = encode(userinfo.substr(0, colon), EncodeSet::Userinfo);
    if (colon != Input::npos)
      url.password = encode(userinfo.substr(colon + 1), EncodeSet::Userinfo);
    authority = authority.substr(at + 1);
    if (authority.empty()) return false;
  }

  // A ":" inside brackets belongs to an IPv6 address, not to the port.
  std::size_t port_colon = Input::npos;
  bool inside_brackets = false;
  // For "[::1]:80" the scan passes the colons at 1 and 2 and stops at 5.
  for (std::size_t i = 0; i < authority.size() && port_colon == Input::npos; ++i) {
    if (authority[i] == '[') inside_brackets = true;
    if (authority[i] == ']') inside_brackets = false;
    if (authority[i] == ':' && !inside_brackets) port_colon = i;
  }
  Input host = authority.substr(0, port_colon);
  if (port_colon != Input::npos && host.empty()) return false;
  url.host = parse_non_special_host(host);
  if (!url.host) return false;
  if (port_colon == Input::npos) return true;

  Input digits = authority.substr(port_colon + 1);
  std::uint32_t port = 0;
  for (char32_t c : digits) {
    if (!is_ascii_digit(c)) return false;
    port = port * 10 + (c - '0');
    // Checking after each digit keeps the value far below 32-bit overflow, however many digits
    // follow.
    if (port > 65535) return false;
  }
  // A bare trailing colon, as in "host:", leaves the port unset.
  if (!digits.empty()) url.port = static_cast<std::uint16_t>(port);
  return true;
}

// Expects the text without its leading "/". Dot segments are resolved while splitting: "a/b/../c"
// pushes a and b, drops b and pushes c. Empty text still yields one empty segment, which
// serialises as "/".
void parse_path(Input text, Url& url) {
  std::size_t start = 0;
  while (true) {
    std::size_t slash = text.find('/', start);
    // With no slash left, slash - start is a huge count, which substr cuts to the end of the text.
    std::string segment = encode(text.substr(start, slash - start), EncodeSet::Path);
    bool last = slash == Input::npos;
    if (is_double_dot(segment)) {
      // A final ".." leaves an empty segment behind only when it removed one. The URL
      // Standard's text always adds it; Node's URL, the reference this parser is tested
      // against, does not, and the host follows Node.
      bool removed = !url.path.empty();
      // A ".." with nothing to remove is dropped, so "../a" gives just "a".
      if (removed) url.path.pop_back();
      if (last && removed) url.path.emplace_back();
    } else if (!is_single_dot(segment)) {
      url.path.push_back(std::move(segment));
    } else if (last) {
      // A final "." keeps the trailing slash: "a/." becomes "a" and an empty segment.
      url.path.emplace_back();
    }
    if (last) return;
    start = slash + 1;
  }
}

}  // namespace

std::optional<Url> parse_url(std::string_view raw) {
  // The buffer owns the text that the views below point into, so it must outlive them.
  std::u32string buffer = preprocess(raw);
  Input input = buffer;

  if (input.empty() || !is_ascii_alpha(input[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < input.size() &&
         (is_ascii_alpha(input[colon]) || is_ascii_digit(input[colon]) || input[colon] == '+' ||
          input[colon] == '-' || input[colon] == '.'))
    ++colon;
  if (colon == input.size() || input[colon] != ':') return std::nullopt;
  Url url;
  for (char32_t c : input.substr(0, colon))
    url.scheme.push_back(static_cast<char>(is_ascii_alpha(c) ? (c | 0x20) : c));
  if (is_special_scheme(url.scheme)) return std::nullopt;

  Input rest = input.substr(colon + 1);
  std::size_t query_or_fragment = rest.find_first_of(U"?#");
  if (rest.starts_with(U"//")) {
    std::size_t authority_end = rest.find_first_of(U"/?#", 2);
    if (!parse_authority(rest.substr(2, authority_end - 2), url)) return std::nullopt;
    // authority_end is npos when the authority runs to the end, and substr throws for a start past
    // the size.
    rest = rest.substr(std::min(authority_end, rest.size()));
    // The earlier index counted from the "//", so it is found again in the shortened text.
    query_or_fragment = rest.find_first_of(U"?#");
    // What follows the authority starts with "/", "?", "#" or nothing; the first "/" is
    // the path's own.
    if (!rest.empty() && rest[0] == '/') parse_path(rest.substr(1, query_or_fragment - 1), url);
  } else if (rest.starts_with(U"/")) {
    parse_path(rest.substr(1, query_or_fragment - 1), url);
  } else {
    url.opaque_path = encode(rest.substr(0, query_or_fragment), EncodeSet::C0Control);
  }

  if (query_or_fragment == Input::npos) return url;
  rest = rest.substr(query_or_fragment);
  std::size_t hash = rest.find('#');
  // For "?a=1#top" the hash is at 4, so 3 code points are taken; without a hash the count is cut
  // to the end. A bare "?" gives a present but empty query.
  if (rest[0] == '?') url.query = encode(rest.substr(1, hash - 1), EncodeSet::Query);
  if (hash != Input::npos) url.fragment = encode(rest.substr(hash + 1), EncodeSet::Fragment);
  return url;
}

std::string serialize_url(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (url.opaque_path) {
    out += *url.opaque_path;
  } else {
    // Without a host, a path starting with an empty segment would read back as an authority.
    if (!url.host && url.path.size() > 1 && url.path[0].empty()) out += "/.";
    // Without a host, an empty segment followed by "x" comes out as "/.//x"; the "." is dropped
    // when read back.
    for (const auto& segment : url.path) out += "/" + segment;
  }
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace varno

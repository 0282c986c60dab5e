#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// An absolute URL as the WHATWG URL Standard's parser leaves it. Every string member
// holds its serialised (percent-encoded) form.
struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // "" is an empty host; nothing means no host at all
  std::optional<std::uint16_t> port;
  std::optional<std::string> opaque_path;  // set for "scheme:text" URLs; path is then unused
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Parses an absolute URL by the basic URL parser of the WHATWG URL Standard, without a
// base URL. Only non-special schemes are handled: the special ones (http, https, ws, wss,
// ftp, file) need domain and IPv4 host rules the host never uses, so they answer nothing,
// as does every string that is not a URL. Invalid UTF-8 is read as U+FFFD.
std::optional<Url> parse_url(std::string_view input);

// The URL serialiser of the same standard (with the fragment).
std::string serialize_url(const Url& url);

}  // namespace varno

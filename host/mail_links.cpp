#include "host/mail_links.hpp"

#include <array>
#include <cctype>

#include "core/url/percent_encoding.hpp"

namespace varno {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

constexpr std::array<std::string_view, 3> kAttachingNames = {"attach", "attachment",
                                                             "attachments"};

// A mail client that reads the link as HTML-escaped text skips an "amp;" after each "&", so
// "&amp;attach=" and "&AMP;amp;attach=" name attach too.
std::string_view without_leading_amp(std::string_view name) {
  constexpr std::string_view kAmp = "amp;";
  while (name.starts_with(kAmp)) name.remove_prefix(kAmp.size());
  return name;
}

// Everything after the first "?" counts, a "#" included: a client that does not cut the
// fragment off would read the parameters behind it too.
bool query_names_attachment(std::string_view query) {
  while (true) {
    std::size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    const std::string decoded = ascii_lower(percent_decode(pair.substr(0, pair.find('='))));
    const std::string_view name = without_leading_amp(decoded);
    for (std::string_view attaching : kAttachingNames)
      if (name == attaching) return true;
    if (end == std::string_view::npos) return false;
    query.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<std::string> mail_attachment_refusal(std::string_view address) {
  constexpr std::string_view kScheme = "mailto:";
  if (ascii_lower(address.substr(0, kScheme.size())) != kScheme) return std::nullopt;
  std::size_t query = address.find('?');
  if (query == std::string_view::npos || !query_names_attachment(address.substr(query + 1)))
    return std::nullopt;
  return "Refusing to open \"" + std::string(address) +
         "\": mail links that attach files are not opened";
}

}  // namespace varno

/*
 * Prepares a page to reach its bridge and supplies the checks for requests that claim to come from
 * it. A script element carrying the token and socket path is spliced into the HTML, and the script
 * it names is the transport joined with the bridge scripts. The host, query and token helpers work
 * on plain text and keep no state between calls.
 */
#include "tools/varno-bridge/served_page.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "host/shell/page_bundle.hpp"
#include "core/outcome.hpp"

namespace varno {

extern const EmbeddedBundle kServeScripts;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// End of the opening tag `<name ...>` (case-insensitive), or npos.
std::size_t end_of_tag(std::string_view html, std::string_view name) {
  // Lowering works byte by byte and keeps the length, so an offset found in this copy is valid in
  // `html` too.
  std::string text = lower(html);
  std::string open = "<" + std::string(name);
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    std::size_t after = at + open.size();
    // The name must end here, or a search for "head" would stop at "<header>".
    if (after < text.size() &&
        (text[after] == '>' || std::isspace(static_cast<unsigned char>(text[after])))) {
      std::size_t close = text.find('>', after);
      return close == std::string::npos ? close : close + 1;
    }
  }
  return std::string::npos;
}

// `text` as a double-quoted attribute value: no quotation mark can end it early, and no
// character reference in the text is read as one.
std::string attribute_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string bridge_script_file() {
  // The newline keeps a line comment at the end of the transport from swallowing the first bridge
  // script.
  return find_file(kServeScripts, "/transport.js")->body + "\n" + bridge_scripts();
}

std::string bridge_script_element(std::string_view token, std::string_view service_origin) {
  return "<script src=\"" + std::string(kBridgeScriptPath) + "\" data-path=\"" +
         attribute_text(kBridgeSocketPath) + "\" data-token=\"" + attribute_text(token) +
         "\" data-service-origin=\"" + attribute_text(service_origin) + "\"></script>";
}

std::string insert_at_head_start(std::string_view html, std::string_view element) {
  std::size_t at = end_of_tag(html, "head");
  // Anything but the doctype first would put the browser in quirks mode, so the element goes after
  // it.
  if (at == std::string::npos) at = end_of_tag(html, "!doctype");
  if (at == std::string::npos) at = 0;
  std::string out(html.substr(0, at));
  out += element;
  out += html.substr(at);
  return out;
}

bool is_own_host(std::string_view host, std::uint16_t port) {
  // The port is part of the match: for 8080, "localhost:8080" passes and a bare "localhost" does
  // not.
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

std::optional<std::string> query_param(std::string_view target, std::string_view name) {
  std::size_t q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    // The first match wins, and a name without "=" has an empty value: in "/p?a&b=1=2", `a` gives
    // "", `b` gives "1=2" and `c` gives nothing.
    if (pair.substr(0, eq) == name)
      return std::string(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered over the full length instead of stopping at the first; only unequal
  // lengths return early.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string random_token() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw std::runtime_error("no random bytes for the bridge token");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: byte 175 gives 10 and 15, so "af".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace varno

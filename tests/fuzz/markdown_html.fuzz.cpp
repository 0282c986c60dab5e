// The article renderer on any text: well-formed UTF-8 comes back well-formed, and every tag in
// the HTML is one the renderer writes for Markdown (raw HTML in the input only ever becomes the
// library's "omitted" comment), with no followable script address.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/unicode_text.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "text/markdown_html.hpp"

namespace {

using namespace varno;

const std::set<std::string_view> kTags = {
    "a",  "blockquote", "br", "code", "del", "em",    "h1",    "h2", "h3", "h4", "h5",
    "h6", "hr",         "img", "li",  "ol",  "p",     "pre",   "strong", "table", "tbody",
    "td", "th",         "thead", "tr", "ul"};
constexpr std::string_view kOmitted = "<!-- raw HTML omitted -->";

bool only_known_tags(std::string_view html) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (html.substr(at, kOmitted.size()) == kOmitted) continue;
    std::size_t name = at + 1 + (html.substr(at + 1, 1) == "/" ? 1 : 0);
    std::size_t end = html.find_first_of(" >/", name);
    if (end == std::string_view::npos || !kTags.contains(html.substr(name, end - name))) return false;
  }
  return true;
}

bool has_script_target(std::string html) {
  for (char& c : html)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return html.find("href=\"javascript:") != std::string::npos ||
         html.find("href=\"vbscript:") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string html = markdown_to_html(input);
  if (is_valid_utf8(input)) FUZZ_CHECK(is_valid_utf8(html));
  FUZZ_CHECK(only_known_tags(html));
  FUZZ_CHECK(!has_script_target(html));
  return 0;
}

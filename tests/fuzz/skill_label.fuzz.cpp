// The skill label rules on any name and content: the input is the name, a NUL, then the
// file's content. Both are well-formed UTF-8 when listing calls skill_label.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/unicode_text.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "workspace/skills.hpp"

namespace {

using namespace varno;

std::string name_with_blanks(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '-') c = ' ';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  std::string_view name = input.substr(0, cut);
  std::string_view content = input.substr(cut + 1);
  if (!is_valid_utf8(name) || !is_valid_utf8(content)) return 0;

  std::string label = skill_label(content, name);
  FUZZ_CHECK(is_valid_utf8(label));
  if (label == name_with_blanks(name)) return 0;
  // Otherwise the label comes from the first line: a part of it, trimmed, never empty.
  std::string_view first_line = content.substr(0, content.find('\n'));
  FUZZ_CHECK(!label.empty());
  FUZZ_CHECK(first_line.find(label) != std::string_view::npos);
  std::u32string code_points = decode_utf8(label);
  FUZZ_CHECK(!is_white_space(code_points.front()) && !is_white_space(code_points.back()));
  return 0;
}

// The one JSON reader on any bytes: it accepts exactly the JSON that the library accepts,
// provided no NUL byte is in it and it nests no deeper than the limit; whatever it accepts
// is written back by the host's writer as the library writes it, and reads back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace varno;

// How deep arrays and objects nest in `value` (a scalar is 0), without recursion.
std::size_t depth_of(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    if (!item->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const Json& child : *item) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<Json> parsed = parse_json(text);

  const bool has_nul = text.find('\0') != std::string_view::npos;
  Json reference = Json::parse(text.begin(), text.end(), nullptr, false);
  const bool reference_accepts = !has_nul && !reference.is_discarded();
  FUZZ_CHECK(parsed.has_value() == (reference_accepts && depth_of(reference) <= kMaxJsonDepth));
  if (!parsed) return 0;

  FUZZ_CHECK(*parsed == reference);
  const std::string written = json_text(*parsed);
  FUZZ_CHECK(written == parsed->dump(-1, ' ', false, Json::error_handler_t::replace));
  FUZZ_CHECK(parse_json(written) == parsed);
  return 0;
}

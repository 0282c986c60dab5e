// The one JSON reader on any bytes: it accepts exactly the JSON that the library accepts,
// provided no NUL byte is in it and it nests no deeper and holds no more values than the
// limits; whatever it accepts is written back by the host's writer as the library writes it,
// and reads back the same.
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

struct Shape {
  std::size_t depth = 0;   // how deep arrays and objects nest (a scalar is 0)
  std::size_t values = 0;  // every value, `value` itself included
};

// Measured without recursion.
Shape shape_of(const Json& value) {
  Shape shape;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [item, depth] = pending.back();
    pending.pop_back();
    ++shape.values;
    if (!item->is_structured()) continue;
    shape.depth = std::max(shape.depth, depth + 1);
    for (const Json& child : *item) pending.emplace_back(&child, depth + 1);
  }
  return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<Json> parsed = parse_json(text);

  const bool has_nul = text.find('\0') != std::string_view::npos;
  Json reference = Json::parse(text.begin(), text.end(), nullptr, false);
  const bool reference_accepts = !has_nul && !reference.is_discarded();
  const Shape shape = reference_accepts ? shape_of(reference) : Shape{};
  FUZZ_CHECK(parsed.has_value() ==
             (reference_accepts && shape.depth <= kMaxJsonDepth && shape.values <= kMaxJsonValues));
  if (!parsed) return 0;

  FUZZ_CHECK(*parsed == reference);
  const std::string written = json_text(*parsed);
  FUZZ_CHECK(written == parsed->dump(-1, ' ', false, Json::error_handler_t::replace));
  FUZZ_CHECK(parse_json(written) == parsed);
  return 0;
}

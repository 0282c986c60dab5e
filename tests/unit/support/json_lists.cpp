/*
 * Builds JSON text of a chosen length or item count.
 */
#include "tests/unit/support/json_lists.hpp"

namespace varno::testing {

std::string json_list(std::size_t items, std::string_view item) {
  std::string text = "[";
  text.reserve(items * (item.size() + 1) + 2);
  for (std::size_t i = 0; i < items; ++i) {
    if (i > 0) text += ',';
    text += item;
  }
  return text + "]";
}

std::string json_string_of_size(std::size_t bytes) {
  // bytes must be at least 2, or the subtraction wraps around; 5 gives three x between quotes.
  return '"' + std::string(bytes - 2, 'x') + '"';
}

}  // namespace varno::testing

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varno::testing {

// The JSON text of an array of `items` copies of `item`: items + 1 values when `item` is
// one value.
std::string json_list(std::size_t items, std::string_view item);

// A JSON string of exactly `bytes` bytes of text, quotes included.
std::string json_string_of_size(std::size_t bytes);

}  // namespace varno::testing

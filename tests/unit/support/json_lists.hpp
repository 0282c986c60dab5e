#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varno::testing {

// The JSON text of an array of `items` copies of `item`: items + 1 values when `item` is
// one value.
std::string json_list(std::size_t items, std::string_view item);

}  // namespace varno::testing

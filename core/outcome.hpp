#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

namespace varno {

// What every command body answers: a JSON value, or the Error the page is told about.
using Outcome = Result<Json>;

}  // namespace varno

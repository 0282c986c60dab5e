#pragma once

#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// Creates the folder `path` as given (relative to the working folder when relative) with
// any missing parents; an existing folder is success.
Outcome ensure_dir(const std::string& path);

// The home folder as text. Only a lookup of HOME or the user database, so quick enough
// for the UI thread.
Outcome get_home_dir(const Places& places);

}  // namespace varno

#pragma once

#include <string>

#include "core/result.hpp"

namespace varno {

// The system's description of an errno value, as the page shows file-system and
// process failures: "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// A failure the system reported with `error_number`: its text above and the number.
inline Error os_failure(int error_number) { return {os_error_text(error_number), error_number}; }

}  // namespace varno

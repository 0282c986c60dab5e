#pragma once

#include <string>

namespace varno {

// The system's description of an errno value, as the page shows file-system and
// process failures: "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace varno

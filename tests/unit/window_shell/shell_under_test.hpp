#pragma once

#include <memory>
#include <string>

#include "host/shell/window_shell.hpp"

namespace varno {

// Defined once per backend, beside the conformance cases it is linked with: that backend's
// shell for `config`, whose page runs `probe` (a script) in its top frame after the page's
// own scripts.
std::unique_ptr<WindowShell> make_shell_under_test(const AppConfig& config,
                                                   const std::string& probe);

}  // namespace varno

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace varno {

// Why the companion tool at `tool` must not be run, or nothing when only the user (or
// root) can change it: the file it resolves to must be owned by the user or root and not be
// writable by group or others, and so must every folder on the way to it, from the one
// holding it up to and including `home` (up to the root for a folder outside `home`); a
// folder with the sticky bit, as /tmp, may be writable by all. The folders holding each
// symbolic link on the way are checked alike, since whoever can change them can point the
// link elsewhere. Answers "Varno CLI at <tool> can be changed by other
// users. Fix its permissions and try again."
std::optional<std::string> companion_refusal(const std::filesystem::path& tool,
                                             const std::filesystem::path& home);

}  // namespace varno

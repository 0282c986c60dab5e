#include "workspace/folders.hpp"

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/unicode_text.hpp"

namespace varno {

Outcome ensure_dir(const std::string& path) {
  // The system call would stop at a NUL and create a different folder than the one named.
  if (path.find('\0') != std::string::npos)
    return Outcome::failure("Invalid path: it must not contain a NUL character");
  if (Status made = create_folders(path, kSharedFolderMode); !made) return made.reason();
  return Outcome::success();
}

Outcome get_home_dir(const Places& places) {
  const auto& home = places.home;
  if (!home) return Outcome::failure("Could not find home directory");
  return Outcome::success(utf8_lossy(home->string()));
}

}  // namespace varno

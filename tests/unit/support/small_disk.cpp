/*
 * Mounts a size-limited tmpfs for an object's lifetime and keeps the error text if that fails.
 */
#include "tests/unit/support/small_disk.hpp"

#include <sys/mount.h>

#include <cerrno>

#include "core/os_error.hpp"

namespace varno::testing {

SmallDisk::SmallDisk(const std::filesystem::path& folder, const std::string& size)
    : folder_(folder) {
  const std::string options = "size=" + size + ",mode=0700";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    error_ = os_error_text(errno);
}

SmallDisk::~SmallDisk() {
  // Unmounts only its own mount. MNT_DETACH works even while files in it are open.
  if (!error_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace varno::testing

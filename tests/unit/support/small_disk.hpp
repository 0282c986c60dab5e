#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace varno::testing {

// A small tmpfs (64 KiB unless told) mounted over a folder while the object lives, so that
// writes there fail with ENOSPC once it is full.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& folder, const std::string& size = "64k");
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  // Why it could not be mounted (it takes root, or CAP_SYS_ADMIN), if so.
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> error_;
};

}  // namespace varno::testing

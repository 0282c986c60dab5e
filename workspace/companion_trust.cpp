#include "workspace/companion_trust.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "core/unicode_text.hpp"

namespace varno {

namespace fs = std::filesystem;

namespace {

// A chain of symbolic links longer than this is refused, as the system refuses it (ELOOP).
constexpr int kMaxLinks = 40;

// Absolute, without "." or ".." parts or a trailing slash.
fs::path plain(const fs::path& path) {
  std::error_code ignored;
  fs::path out = fs::absolute(path, ignored).lexically_normal();
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

bool owned_by_user_or_root(const struct stat& st) {
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

bool writable_by_others(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// A folder others may write to with the sticky bit (as /tmp) is safe too: there only the
// owner of an entry can rename or remove it, and the entry on the way is checked next.
bool folder_safe(const struct stat& st) {
  return owned_by_user_or_root(st) && (!writable_by_others(st) || (st.st_mode & S_ISVTX) != 0);
}

// A symbolic link's own mode means nothing; its owner can point it elsewhere.
bool link_safe(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && (!S_ISLNK(st.st_mode) || owned_by_user_or_root(st));
}

// Every folder from `folder` up to `stop`, included, or up to the root when `folder` is
// not inside `stop`. A folder reached through a link is judged by the folder it is, and
// the link by its owner.
bool folders_safe(fs::path folder, const fs::path& stop) {
  for (;;) {
    struct stat st {};
    if (!link_safe(folder) || ::stat(folder.c_str(), &st) != 0 || !folder_safe(st)) return false;
    if (folder == stop || folder == folder.root_path() || !folder.has_relative_path()) return true;
    folder = folder.parent_path();
  }
}

bool trusted(const fs::path& tool, const fs::path& home) {
  const fs::path stop = plain(home);
  // The folders of the path as named, and of each link it leads through.
  fs::path current = plain(tool);
  for (int links = 0;; ++links) {
    if (links > kMaxLinks || !folders_safe(current.parent_path(), stop)) return false;
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) break;
    if (!owned_by_user_or_root(st)) return false;
    std::error_code error;
    fs::path target = fs::read_symlink(current, error);
    if (error) return false;
    current = plain(target.is_absolute() ? target : current.parent_path() / target);
  }
  // The file itself and the folders of its real path.
  std::error_code error;
  const fs::path real = fs::canonical(tool, error);
  if (error) return false;
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !owned_by_user_or_root(st) || writable_by_others(st))
    return false;
  const fs::path real_home = fs::weakly_canonical(stop, error);
  return folders_safe(real.parent_path(), error ? stop : real_home);
}

}  // namespace

std::optional<std::string> companion_refusal(const fs::path& tool, const fs::path& home) {
  if (trusted(tool, home)) return std::nullopt;
  return "Varno CLI at " + utf8_lossy(plain(tool).string()) +
         " can be changed by other users. Fix its permissions and try again.";
}

}  // namespace varno

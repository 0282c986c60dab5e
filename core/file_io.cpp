#include "core/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/os_error.hpp"
#include "core/unicode_text.hpp"

namespace varno {

namespace fs = std::filesystem;

namespace {

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A descriptor closed when it goes out of scope.
struct OpenFile {
  int fd;
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether `name` is `prefix` followed by the six letters or digits mkostemp puts in place of
// its XXXXXX: a temporary file of a write that was killed before its rename.
bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Best effort: a leftover that cannot be removed is no reason to refuse the write.
void remove_temporary_files(const fs::path& folder, std::string_view prefix) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing))
    if (is_temporary_name(entry->d_name, prefix)) ::unlinkat(::dirfd(listing), entry->d_name, 0);
  ::closedir(listing);
}

bool is_folder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> read_utf8_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

FsError create_folders(const fs::path& path, mode_t mode) {
  if (path.empty()) return std::nullopt;
  if (::mkdir(path.c_str(), mode) == 0) return std::nullopt;
  int error = errno;
  if (error == ENOENT && path.has_parent_path() && path.parent_path() != path) {
    if (FsError parent = create_folders(path.parent_path(), mode)) return parent;
    if (::mkdir(path.c_str(), mode) == 0) return std::nullopt;
    error = errno;
  }
  if (is_folder(path)) return std::nullopt;
  return os_error_text(error);
}

FsError write_file(const fs::path& path, std::string_view content, mode_t new_file_mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, new_file_mode);
  if (fd < 0) return os_error_text(errno);
  bool written = write_all(fd, content);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) return os_error_text(error);
  return std::nullopt;
}

FsError write_private_file_atomically(const fs::path& path, std::string_view content) {
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const std::string prefix = "." + path.filename().string() + ".";
  // One writer at a time, across processes, on a lock of the folder itself (no lock file
  // to leave behind): the clean-up below must not take another writer's temporary file for
  // a leftover.
  OpenFile folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.fd < 0) return os_error_text(errno);
  while (::flock(folder_fd.fd, LOCK_EX) != 0)
    if (errno != EINTR) return os_error_text(errno);
  remove_temporary_files(folder, prefix);

  std::string temporary = (folder / (prefix + "XXXXXX")).string();
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // created 0600, never wider
  if (fd < 0) return os_error_text(errno);
  bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return os_error_text(error);
  }
  // The rename itself reaches the disk only with the folder.
  if (::fsync(folder_fd.fd) != 0) return os_error_text(errno);
  return std::nullopt;
}

}  // namespace varno

#include "core/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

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

// What a temporary file's name adds to the name of the file it replaces: a mark no person
// would give a file, so the clean-up never takes one of theirs (".config.backup").
constexpr std::string_view kTemporaryMark = ".varno-tmp-";

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

// Follows `path` through symbolic links to the file a write should replace: the end of the
// chain, which need not exist yet.
Status follow_links(fs::path& path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Status() : os_failure(errno);
    if (!S_ISLNK(st.st_mode)) return {};
    if (hops == kMaxLinks) return os_failure(ELOOP);
    std::error_code error;
    fs::path next = fs::read_symlink(path, error);
    if (error) return os_failure(error.value());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// Creates `folder/prefix` plus six random letters or digits (the pattern is_temporary_name
// knows), as mkostemp(3) does, but with `bits` narrowed by the umask as for any new file,
// where mkostemp always gives 0600. Answers the descriptor and its path, or -1 and errno.
int create_temporary_file(const fs::path& folder, const std::string& prefix, mode_t bits,
                          std::string& path) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string name = prefix;
    for (unsigned char r : random) name += kLetters[r % kLetters.size()];
    path = (folder / name).string();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

}  // namespace

FileText read_text_file(const fs::path& path, size_t max_bytes) {
  FileText result;
  auto failed = [&result](ReadFailure failure, int error_number = 0) {
    result.failure = failure;
    result.error_number = error_number;
    return result;
  };
  // What the name is decides before anything is opened: opening a device can act on it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return failed(errno == ENOENT ? ReadFailure::Missing : ReadFailure::System, errno);
  if (!S_ISREG(st.st_mode)) return failed(ReadFailure::NotAFile);
  // O_NONBLOCK and a second look at what was opened: the name may have been replaced by a
  // FIFO since, and opening a FIFO would wait for a writer.
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd < 0)
    return failed(errno == ENOENT ? ReadFailure::Missing : ReadFailure::System, errno);
  if (::fstat(file.fd, &st) != 0) return failed(ReadFailure::System, errno);
  if (!S_ISREG(st.st_mode)) return failed(ReadFailure::NotAFile);
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) return failed(ReadFailure::TooLarge);

  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buffer[16384];
  // Up to one byte past the limit, which tells a file that grew since it was measured.
  while (text.size() <= max_bytes) {
    ssize_t n = ::read(file.fd, buffer, std::min(sizeof buffer, max_bytes + 1 - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(ReadFailure::System, errno);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (text.size() > max_bytes) return failed(ReadFailure::TooLarge);
  if (!is_valid_utf8(text)) return failed(ReadFailure::NotUtf8);
  result.text = std::move(text);
  return result;
}

std::optional<std::string> read_utf8_file(const fs::path& path) {
  return read_text_file(path, kSmallFileLimit).text;
}

Status create_folders(const fs::path& path, mode_t mode) {
  if (path.empty()) return {};
  if (::mkdir(path.c_str(), mode) == 0) return {};
  int error = errno;
  if (error == ENOENT && path.has_parent_path() && path.parent_path() != path) {
    if (Status parent = create_folders(path.parent_path(), mode); !parent) return parent;
    if (::mkdir(path.c_str(), mode) == 0) return {};
    error = errno;
  }
  if (is_folder(path)) return {};
  return os_failure(error);
}

bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

Status write_file_atomically(const fs::path& path, std::string_view content, FileMode mode) {
  fs::path target = path;
  if (Status followed = follow_links(target); !followed) return followed;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = "." + target.filename().string() + std::string(kTemporaryMark);
  // One writer at a time, across processes, on a lock of the folder itself (no lock file
  // to leave behind): the clean-up below must not take another writer's temporary file for
  // a leftover.
  OpenFile folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.fd < 0) return os_failure(errno);
  while (::flock(folder_fd.fd, LOCK_EX) != 0)
    if (errno != EINTR) return os_failure(errno);
  remove_temporary_files(folder, prefix);

  std::optional<mode_t> kept;
  struct stat existing {};
  if (mode.keep_existing && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    kept = existing.st_mode & 0777;
  std::string temporary;
  int fd = create_temporary_file(folder, prefix, mode.bits, temporary);
  if (fd < 0) return os_failure(errno);
  bool ok = (!kept || ::fchmod(fd, *kept) == 0) && write_all(fd, content) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return os_failure(error);
  }
  // The rename itself reaches the disk only with the folder.
  if (::fsync(folder_fd.fd) != 0) return os_failure(errno);
  return {};
}

void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace varno

#include "store/store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/os_error.hpp"
#include "store/schema.hpp"

namespace varno {

namespace fs = std::filesystem;

namespace {

// How long a writer waits for another process's write (the app and varno-bridge, say)
// before it gives up.
constexpr int kBusyTimeoutMs = 10'000;

// A new store file is the user's alone from the moment it exists; SQLite gives its -wal and
// -shm the same mode. An existing file keeps its own.
void create_private_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) {
    if (errno == EEXIST) return;
    throw OpenFailure{os_error_text(errno)};
  }
  ::fchmod(fd, kPrivateFileMode);  // the umask narrowed it; the file is new and ours
  ::close(fd);
}

bool damaged(const sqlite::Error& e) {
  return e.primary_code() == SQLITE_NOTADB || e.primary_code() == SQLITE_CORRUPT;
}

std::unique_ptr<sqlite::Database> open_checked(const fs::path& file) {
  create_private_file(file);
  auto db = std::make_unique<sqlite::Database>(file);
  sqlite3_busy_timeout(db->handle(), kBusyTimeoutMs);
  // The first read of a file that is not a database fails here, with SQLITE_NOTADB.
  db->exec("PRAGMA journal_mode = WAL");
  // In WAL mode NORMAL loses nothing when the process dies, only on a power cut.
  db->exec("PRAGMA synchronous = NORMAL");
  sqlite::Statement check(*db, "PRAGMA quick_check");
  if (!check.step() || check.text(0) != "ok")
    throw sqlite::Error(SQLITE_CORRUPT, 0, "the file failed its check");
  migrate(*db, current_schema_version());
  return db;
}

// Renames the file and its -wal and -shm; answers the new name of the file.
std::string set_aside(const fs::path& file) {
  fs::path target;
  auto now = std::chrono::system_clock::now();
  // Two damaged files within a second keep apart.
  for (int n = 1;; ++n) {
    std::string name = set_aside_name(file, now) + (n > 1 ? "-" + std::to_string(n) : "");
    target = file.parent_path() / name;
    if (!fs::exists(target)) break;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path side = fs::path(file.string() + suffix);
    if (::rename(side.c_str(), (target.string() + suffix).c_str()) != 0 && errno != ENOENT)
      throw OpenFailure{os_error_text(errno)};
  }
  if (::rename(file.c_str(), target.c_str()) != 0) throw OpenFailure{os_error_text(errno)};
  return target.filename().string();
}

}  // namespace

fs::path store_file(const Places& places) { return places.data_home / "varno" / "varno.sqlite3"; }

std::string set_aside_name(const fs::path& file, std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return file.filename().string() + ".corrupt-" + stamp;
}

std::string failure_detail(const sqlite::Error& error) {
  if (error.system_errno() != 0) return os_error_text(error.system_errno());
  if (error.primary_code() == SQLITE_FULL) return os_error_text(ENOSPC);
  return error.what();
}

OpenedStore open_store(const fs::path& file) {
  if (Status made = create_folders(file.parent_path(), kPrivateFolderMode); !made)
    throw OpenFailure{made.error()};
  try {
    return {open_checked(file), std::nullopt};
  } catch (const sqlite::Error& e) {
    if (!damaged(e)) throw OpenFailure{failure_detail(e)};
  }
  std::string name = set_aside(file);
  try {
    return {open_checked(file), "History was damaged and set aside as " + name +
                                    ". A new one was started."};
  } catch (const sqlite::Error& e) {
    throw OpenFailure{failure_detail(e)};
  }
}

}  // namespace varno

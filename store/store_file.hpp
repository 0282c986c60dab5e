#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/places.hpp"
#include "store/sqlite_handle.hpp"

namespace varno {

// The store's file in the data folder: varno/varno.sqlite3 in it.
std::filesystem::path store_file(const Places& places);

struct OpenedStore {
  std::unique_ptr<sqlite::Database> db;
  // Set when a damaged file was set aside and a fresh one started, for the page to tell.
  std::optional<std::string> notice;
};

// Why the store could not be opened, as "<strerror text> (os error N)" or SQLite's words.
struct OpenFailure {
  std::string detail;
};

// Opens the store at `file`, made with its folder when missing (the folder 0700, the file
// 0600), in WAL mode and migrated to the current schema. A file that is not a database or
// fails the check is renamed `<name>.corrupt-<UTC time>` with its -wal and -shm, and a fresh
// one is started. Throws OpenFailure.
OpenedStore open_store(const std::filesystem::path& file);

// The name a damaged store file is given, for a moment in time: varno.sqlite3.corrupt-
// 20261216T101500Z.
std::string set_aside_name(const std::filesystem::path& file,
                           std::chrono::system_clock::time_point when);

// What an SQLite failure says to the user: the system's error when a system call failed
// (no space on a full disk even when SQLite noticed it first), else SQLite's own words.
std::string failure_detail(const sqlite::Error& error);

}  // namespace varno

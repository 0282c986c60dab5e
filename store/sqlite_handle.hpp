#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varno::sqlite {

// A failed SQLite call: its extended result code and the errno of the system call behind it
// (0 when there was none).
class Error : public std::runtime_error {
 public:
  Error(int code, int system_errno, const std::string& message)
      : std::runtime_error(message), code_(code), system_errno_(system_errno) {}
  int code() const { return code_; }
  int primary_code() const { return code_ & 0xff; }
  int system_errno() const { return system_errno_; }

 private:
  int code_;
  int system_errno_;
};

class Database;

// One prepared statement; parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement(Database& db, std::string_view sql);

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, const std::optional<std::string>& text);  // null when empty

  // The next row: true while there is one. Throws Error on failure.
  bool step();
  // Runs to completion (a statement without rows).
  void run();

  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;

  sqlite3_stmt* raw() const { return stmt_.get(); }

 private:
  Database& db_;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt_;
};

// One connection, used by one thread at a time (the caller holds the lock).
class Database {
 public:
  // Opens (creating when missing) the file for reading and writing. Throws Error.
  explicit Database(const std::filesystem::path& file);

  sqlite3* handle() const { return db_.get(); }

  // Runs statements without parameters or rows.
  void exec(std::string_view sql);
  // The first column of the first row, as an integer.
  std::int64_t query_integer(std::string_view sql);

  // Throws the connection's last error for `code`.
  [[noreturn]] void fail(int code) const;

 private:
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_;
};

// A write transaction (BEGIN IMMEDIATE, so a writer waits for another at its start instead of
// failing when it upgrades a read); rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace varno::sqlite

/*
 * Wraps SQLite's C calls so that handles free themselves and failed calls become exceptions. A
 * Database owns the connection; a Statement is prepared on it, takes its binds and is then
 * stepped; a WriteTransaction brackets several statements. Errors raised through Database::fail
 * take their text from the connection's last error, so it has to run before another call on that
 * connection.
 */
#include "store/sqlite_handle.hpp"

namespace varno::sqlite {

Database::Database(const std::filesystem::path& file) : db_(nullptr, sqlite3_close_v2) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(raw);  // a handle comes back even on failure, to be closed
  if (rc != SQLITE_OK) {
    // Without a handle there is no connection to ask, so the message comes from the code alone.
    if (!raw) throw Error(rc, 0, sqlite3_errstr(rc));
    fail(rc);
  }
  sqlite3_extended_result_codes(raw, 1);
}

void Database::fail(int code) const {
  throw Error(code, sqlite3_system_errno(db_.get()), sqlite3_errmsg(db_.get()));
}

void Database::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string, which a string_view does not promise.
  std::string text(sql);
  int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

std::int64_t Database::query_integer(std::string_view sql) {
  Statement s(*this, sql);
  if (!s.step()) throw Error(SQLITE_ERROR, 0, "no row");
  return s.integer(0);
}

Statement::Statement(Database& db, std::string_view sql) : db_(db), stmt_(nullptr, sqlite3_finalize) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  stmt_.reset(raw);
  if (rc != SQLITE_OK) db.fail(rc);
}

Statement& Statement::bind(int index, std::string_view text) {
  int rc = sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_.get(), index, value);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  // An empty string that is present is bound as text; only an absent one becomes NULL.
  if (text) return bind(index, std::string_view(*text));
  int rc = sqlite3_bind_null(stmt_.get(), index);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.fail(rc);
}

void Statement::run() {
  while (step()) {
  }
}

std::string Statement::text(int column) const {
  const auto* bytes = sqlite3_column_text(stmt_.get(), column);
  // The size is asked for after the text, since sqlite3_column_text may convert the value and
  // change its length.
  int size = sqlite3_column_bytes(stmt_.get(), column);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size))
               : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_.get(), column);
}

// If BEGIN throws, the object was never built, so its destructor does not roll back.
WriteTransaction::WriteTransaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit() {
  db_.exec("COMMIT");
  // Set only once COMMIT has succeeded: when it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace varno::sqlite

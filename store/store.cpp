/*
 * Keeps chats, drafts and remembered answers in SQLite and answers in JSON. The public calls go
 * through with_store, which takes the lock, opens the file if it is not open yet, runs the call's
 * lambda and turns exceptions into failures. Storing a message updates the chat's summary row and
 * adds the message in one transaction, so listing reads counts and first lines without touching
 * the texts. A search builds its SQL from the kinds of term typed, then marks the matching line of
 * the message it found.
 */
#include "store/store.hpp"

#include <chrono>
#include <exception>

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/unicode_text.hpp"
#include "store/chat_markdown.hpp"
#include "store/search_query.hpp"
#include "store/store_file.hpp"
#include "store/word_tokenizer.hpp"

namespace varno {

namespace {

constexpr const char* kNotInHistory = "This chat is not in History.";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Without a line break, find gives npos and substr takes the whole text; "Hi\nthere" gives "Hi".
std::string first_line_of(const std::string& text) { return text.substr(0, text.find('\n')); }

// Reads columns by position, so it depends on the order in kChatColumns. The null match stays for
// a plain listing; a search replaces it.
Json chat_summary(const sqlite::Statement& row) {
  auto website = row.optional_text(2);
  return {{"chatId", row.text(0)},
          {"folder", row.text(1)},
          {"websiteId", website ? Json(*website) : Json(nullptr)},
          {"firstLine", row.optional_text(3).value_or("")},
          {"startedAt", row.integer(4)},
          {"updatedAt", row.integer(5)},
          {"messages", row.integer(6)},
          {"match", nullptr}};
}

// Newest first, at most 500; chats written within the same millisecond by their last message.
constexpr const char* kNewestFirst =
    " ORDER BY c.updated_at DESC,"
    " (SELECT max(id) FROM messages WHERE messages.chat_id = c.chat_id) DESC LIMIT 500";

// Seven columns, 0 to 6, as chat_summary reads them; search_sql adds the message text after them
// as column 7. A column added here moves that one too.
constexpr const char* kChatColumns =
    "c.chat_id, c.folder, c.website_id, c.first_line, c.started_at, c.updated_at, "
    "c.message_count";

// The chats whose messages hold every term, with the first such message's text: the
// conditions are fixed fragments, one per kind of term present, and the terms are bound.
std::string search_sql(const SearchQuery& q) {
  // A condition that is true by itself, so each fragment below can start with AND whichever of
  // them are present.
  std::string where = "1";
  if (q.words)
    where += " AND id IN (SELECT rowid FROM message_words WHERE message_words MATCH :words)";
  if (q.trigrams)
    where +=
        " AND id IN (SELECT rowid FROM message_trigrams WHERE message_trigrams MATCH :trigrams)";
  // The short terms travel as one JSON array in a single parameter, so their number does not
  // change the SQL. A message passes when no term is absent from it, which means it holds them
  // all.
  if (!q.substrings.empty())
    where +=
        " AND NOT EXISTS (SELECT 1 FROM json_each(:substrings) AS s"
        " WHERE instr(messages.text, s.value) = 0)";
  // The conditions apply to single messages: a chat with one term in one message and the other in
  // the next is not found. The lowest matching id in each chat picks the message whose text is
  // returned.
  return std::string("SELECT ") + kChatColumns +
         ", m.text FROM (SELECT chat_id, MIN(id) AS hit FROM messages WHERE " + where +
         " GROUP BY chat_id) AS h JOIN chats AS c ON c.chat_id = h.chat_id"
         " JOIN messages AS m ON m.id = h.hit" + std::string(kNewestFirst);
}

void bind_named(sqlite::Statement& s, const char* name, const std::string& value) {
  // The index is 0 when the statement has no parameter of that name; nothing is bound then.
  int index = sqlite3_bind_parameter_index(s.raw(), name);
  if (index > 0) s.bind(index, std::string_view(value));
}

std::vector<StoredMessage> messages_of(sqlite::Database& db, const std::string& chat_id) {
  // Ordered by id, not by time: two messages can share a millisecond, and the clock can be set
  // back.
  sqlite::Statement s(db, "SELECT role, text, at FROM messages WHERE chat_id = ?1 ORDER BY id");
  s.bind(1, std::string_view(chat_id));
  std::vector<StoredMessage> out;
  while (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2)});
  return out;
}

}  // namespace

// The order of the members matters: the tokenizer is built from *db, so db must be initialized
// before it and destroyed after it.
struct Store::Open {
  explicit Open(OpenedStore opened) : db(std::move(opened.db)), tokenizer(*db) {}
  std::unique_ptr<sqlite::Database> db;
  WordTokenizer tokenizer;
};

Store::Store(std::filesystem::path file) : file_(std::move(file)) {}
Store::~Store() = default;

// The lock is held while the body runs and the mutex is not recursive, so a body must not call
// another public method of the Store: it would wait for itself.
Outcome Store::with_store(Access access, const std::function<Outcome(Open&)>& body) {
  std::lock_guard guard(mutex_);
  try {
    // open_ is set only after everything has succeeded, so a failed open is tried again by the
    // next call.
    if (!open_) {
      OpenedStore opened = open_store(file_);
      notice_ = std::move(opened.notice);
      open_ = std::make_unique<Open>(std::move(opened));
    }
  } catch (const OpenFailure& e) {
    return Outcome::failure("Could not open History: " + e.detail);
  } catch (const sqlite::Error& e) {
    return Outcome::failure("Could not open History: " + failure_detail(e));
  }
  try {
    // When the body throws, its statements and transaction are destroyed before a handler runs, so
    // an uncommitted write is already rolled back when the failure is returned. sqlite::Error is
    // caught first because it is a std::exception as well.
    return body(*open_);
  } catch (const sqlite::Error& e) {
    return Outcome::failure(
        (access == Access::Write ? "Could not save to History: " : "Could not read History: ") +
        failure_detail(e));
  } catch (const std::exception& e) {
    return Outcome::failure(std::string("History failed: ") + e.what());
  }
}

Outcome Store::store_chat_message(const std::string& chat_id, const std::string& folder,
                                  const std::optional<std::string>& website_id,
                                  const std::string& role, const std::string& text) {
  // Checked before the store is opened, so a wrong role gets this message and not the failure of
  // the table's CHECK.
  if (role != "user" && role != "assistant")
    return Outcome::failure(
        "invalid args `role` for command `store_chat_message`: expected \"user\" or "
        "\"assistant\", got " +
        Json(role).dump());
  return with_store(Access::Write, [&](Open& o) {
    const std::int64_t at = now_ms();
    sqlite::WriteTransaction transaction(*o.db);
    // The first message creates the chat with a count of 1; later ones update it. coalesce keeps a
    // website or first line already there: if an assistant message comes first, first_line is NULL
    // until a user message "Hi\nthere" makes it "Hi", and later ones leave it. The folder stays
    // that of the first message, and max keeps updated_at from going back with the clock.
    sqlite::Statement chat(*o.db,
                           "INSERT INTO chats (chat_id, folder, website_id, first_line, started_at,"
                           " updated_at, message_count) VALUES (?1, ?2, ?3, ?4, ?5, ?5, 1)"
                           " ON CONFLICT (chat_id) DO UPDATE SET"
                           " website_id = coalesce(website_id, excluded.website_id),"
                           " first_line = coalesce(first_line, excluded.first_line),"
                           " updated_at = max(updated_at, excluded.updated_at),"
                           " message_count = message_count + 1");
    chat.bind(1, std::string_view(chat_id))
        .bind(2, std::string_view(folder))
        .bind(3, website_id)
        .bind(4, role == "user" ? std::optional(first_line_of(text)) : std::nullopt)
        .bind(5, at)
        .run();
    sqlite::Statement message(
        *o.db, "INSERT INTO messages (chat_id, role, text, at) VALUES (?1, ?2, ?3, ?4)");
    message.bind(1, std::string_view(chat_id))
        .bind(2, std::string_view(role))
        .bind(3, std::string_view(text))
        .bind(4, at)
        .run();
    // Read before anything else is inserted on this connection, which would replace the value.
    std::int64_t id = sqlite3_last_insert_rowid(o.db->handle());
    transaction.commit();
    return Outcome::success(Json{{"id", id}, {"at", at}});
  });
}

Outcome Store::list_chats(const std::optional<std::string>& typed) {
  return with_store(Access::Read, [&](Open& o) {
    Json chats = Json::array();
    const bool blank = !typed || trim_white_space(*typed).empty();
    if (blank) {
      sqlite::Statement s(*o.db,
                          std::string("SELECT ") + kChatColumns + " FROM chats AS c" + kNewestFirst);
      while (s.step()) chats.push_back(chat_summary(s));
      return Outcome::success(std::move(chats));
    }
    SearchQuery query = make_search_query(*typed, o.tokenizer);
    // Text with nothing to search for, such as punctuation alone, finds no chats; without this
    // check the SQL would have no condition and list them all.
    if (!query.searchable()) return Outcome::success(std::move(chats));
    sqlite::Statement s(*o.db, search_sql(query));
    // These tests mirror the ones in search_sql, so each parameter named in the SQL gets its
    // value.
    if (query.words) bind_named(s, ":words", *query.words);
    if (query.trigrams) bind_named(s, ":trigrams", *query.trigrams);
    if (!query.substrings.empty()) bind_named(s, ":substrings", Json(query.substrings).dump());
    while (s.step()) {
      Json chat = chat_summary(s);
      // Ranges count UTF-16 units, not bytes: for the term "日本" in the line "a 日本", bytes 2 to 8
      // become the range 2 to 4.
      LineMatch match = find_matching_line(s.text(7), query, o.tokenizer);
      Json ranges = Json::array();
      for (const auto& [begin, end] : match.ranges) ranges.push_back({begin, end});
      chat["match"] = {{"text", std::move(match.line)}, {"ranges", std::move(ranges)}};
      chats.push_back(std::move(chat));
    }
    return Outcome::success(std::move(chats));
  });
}

Outcome Store::get_chat(const std::string& chat_id) {
  return with_store(Access::Read, [&](Open& o) {
    sqlite::Statement s(*o.db, "SELECT folder, website_id FROM chats WHERE chat_id = ?1");
    s.bind(1, std::string_view(chat_id));
    if (!s.step()) return Outcome::failure(kNotInHistory);
    auto website = s.optional_text(1);
    Json messages = Json::array();
    // The chat's statement is still on its row here, which keeps one read transaction open over
    // both queries and lets the folder be read below.
    for (auto& m : messages_of(*o.db, chat_id))
      messages.push_back({{"role", std::move(m.role)}, {"text", std::move(m.text)}, {"at", m.at}});
    return Outcome::success(Json{{"chatId", chat_id},
                                 {"folder", s.text(0)},
                                 {"websiteId", website ? Json(*website) : Json(nullptr)},
                                 {"messages", std::move(messages)}});
  });
}

Outcome Store::delete_chat(const std::string& chat_id) {
  return with_store(Access::Write, [&](Open& o) {
    // One transaction, so a failure between the two deletes cannot leave a chat without its
    // messages. An unknown id deletes nothing and still succeeds.
    sqlite::WriteTransaction transaction(*o.db);
    // The triggers take the messages out of both search indexes.
    for (const char* sql : {"DELETE FROM messages WHERE chat_id = ?1",
                            "DELETE FROM chats WHERE chat_id = ?1"}) {
      sqlite::Statement s(*o.db, sql);
      s.bind(1, std::string_view(chat_id)).run();
    }
    transaction.commit();
    return Outcome::success();
  });
}

Outcome Store::export_chat(const std::string& chat_id, const std::string& path) {
  return with_store(Access::Read, [&](Open& o) {
    sqlite::Statement chat(*o.db, "SELECT 1 FROM chats WHERE chat_id = ?1");
    chat.bind(1, std::string_view(chat_id));
    // Checked before writing, so an unknown chat does not create or replace a file at the path.
    if (!chat.step()) return Outcome::failure(kNotInHistory);
    std::string text = chat_markdown(messages_of(*o.db, chat_id));
    if (Status written = write_file_atomically(path, text, {kPrivateFileMode, true}); !written)
      return Outcome::failure(written.reason());
    return Outcome::success();
  });
}

Outcome Store::save_draft(const std::string& key, const std::string& text) {
  return with_store(Access::Write, [&](Open& o) {
    // Saving an empty text removes the draft: get_draft then answers null and list_drafts no
    // longer names it.
    sqlite::Statement s(*o.db, text.empty()
                                   ? "DELETE FROM drafts WHERE key = ?1"
                                   : "INSERT INTO drafts (key, text, saved_at) VALUES (?1, ?2, ?3)"
                                     " ON CONFLICT (key) DO UPDATE SET text = excluded.text,"
                                     " saved_at = excluded.saved_at");
    s.bind(1, std::string_view(key));
    // The DELETE has only ?1; binding 2 or 3 to it would fail as out of range.
    if (!text.empty()) s.bind(2, std::string_view(text)).bind(3, now_ms());
    s.run();
    return Outcome::success();
  });
}

Outcome Store::get_draft(const std::string& key) {
  return with_store(Access::Read, [&](Open& o) {
    sqlite::Statement s(*o.db, "SELECT text FROM drafts WHERE key = ?1");
    s.bind(1, std::string_view(key));
    return Outcome::success(s.step() ? Json(s.text(0)) : Json(nullptr));
  });
}

Outcome Store::list_drafts(const std::string& prefix) {
  return with_store(Access::Read, [&](Open& o) {
    // Compared as bytes: LIKE would take % and _ in a key for patterns.
    sqlite::Statement s(*o.db,
                        "SELECT key FROM drafts WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    // The prefix "a_" finds "a_1" but not "ab1", whose first two characters are "ab". An empty
    // prefix compares two empty strings and so finds each key.
    s.bind(1, std::string_view(prefix));
    Json keys = Json::array();
    while (s.step()) keys.push_back(s.text(0));
    return Outcome::success(std::move(keys));
  });
}

Outcome Store::take_notice() {
  // Going through with_store matters here: if this is the first call, it opens the file, and that
  // open is what sets the notice.
  return with_store(Access::Read, [&](Open&) {
    Json notice = notice_ ? Json(*notice_) : Json(nullptr);
    notice_.reset();
    return Outcome::success(std::move(notice));
  });
}

Outcome Store::remember(const std::string& key, const std::string& json) {
  return with_store(Access::Write, [&](Open& o) {
    sqlite::Statement s(*o.db,
                        "INSERT INTO service_answers (key, json, seen_at) VALUES (?1, ?2, ?3)"
                        " ON CONFLICT (key) DO UPDATE SET json = excluded.json,"
                        " seen_at = excluded.seen_at");
    // The key is the primary key, so a repeated request overwrites its row with the new answer and
    // time.
    s.bind(1, std::string_view(key)).bind(2, std::string_view(json)).bind(3, now_ms()).run();
    return Outcome::success();
  });
}

Outcome Store::forget_answers() {
  return with_store(Access::Write, [&](Open& o) {
    sqlite::Statement(*o.db, "DELETE FROM service_answers").run();
    return Outcome::success();
  });
}

std::optional<RememberedAnswer> Store::recall(const std::string& key) {
  Outcome found = with_store(Access::Read, [&](Open& o) {
    sqlite::Statement s(*o.db, "SELECT json, seen_at FROM service_answers WHERE key = ?1");
    s.bind(1, std::string_view(key));
    if (!s.step()) return Outcome::success();
    return Outcome::success(Json{{"json", s.text(0)}, {"seenAt", s.integer(1)}});
  });
  // A missing key is a success holding null, and a failed read is a failure; both become nullopt,
  // so the caller cannot tell them apart.
  if (!found.ok() || found.value().is_null()) return std::nullopt;
  return RememberedAnswer{found.value()["json"].get<std::string>(),
                          found.value()["seenAt"].get<std::int64_t>()};
}

}  // namespace varno

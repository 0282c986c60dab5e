#include "store/schema.hpp"

#include <string>
#include <vector>

namespace varno {

namespace {

// Each step takes the schema from its index to the next version; a step, once released, is
// never changed: files out there were made by it.
const std::vector<const char*> kSteps = {
    // 1: chats with their messages, drafts, and two search indexes over the messages kept in
    // step by triggers: words (case and accents folded) and trigrams (substrings, for text
    // written without spaces between words, such as Chinese and Japanese).
    R"sql(
CREATE TABLE chats (
  chat_id TEXT PRIMARY KEY,
  folder TEXT NOT NULL,
  website_id TEXT,
  first_line TEXT,  -- of the first user message; NULL until there is one
  started_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  message_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX chats_by_update ON chats (updated_at);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY,
  chat_id TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('user', 'assistant')),
  text TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX messages_by_chat ON messages (chat_id, id);
CREATE TABLE drafts (
  key TEXT PRIMARY KEY,
  text TEXT NOT NULL,
  saved_at INTEGER NOT NULL
);
CREATE VIRTUAL TABLE message_words USING fts5 (
  text, content = 'messages', content_rowid = 'id', tokenize = 'unicode61 remove_diacritics 2'
);
CREATE VIRTUAL TABLE message_trigrams USING fts5 (
  text, content = 'messages', content_rowid = 'id', tokenize = 'trigram'
);
CREATE TRIGGER messages_indexed AFTER INSERT ON messages BEGIN
  INSERT INTO message_words (rowid, text) VALUES (new.id, new.text);
  INSERT INTO message_trigrams (rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER messages_unindexed AFTER DELETE ON messages BEGIN
  INSERT INTO message_words (message_words, rowid, text) VALUES ('delete', old.id, old.text);
  INSERT INTO message_trigrams (message_trigrams, rowid, text) VALUES ('delete', old.id, old.text);
END;
)sql",
    // 2: the last answer seen from the service for a request, to show while it cannot answer.
    R"sql(
CREATE TABLE service_answers (
  key TEXT PRIMARY KEY,
  json TEXT NOT NULL,
  seen_at INTEGER NOT NULL
);
)sql",
};

}  // namespace

int current_schema_version() { return static_cast<int>(kSteps.size()); }

void migrate(sqlite::Database& db, int target) {
  // Most opens find the file up to date: they take no write lock.
  if (db.query_integer("PRAGMA user_version") == target) return;
  sqlite::WriteTransaction transaction(db);
  int version = static_cast<int>(db.query_integer("PRAGMA user_version"));
  if (version > current_schema_version())
    throw sqlite::Error(SQLITE_ERROR, 0,
                        "it was written by a newer version of Varno (schema " +
                            std::to_string(version) + ")");
  if (version >= target) return;
  for (; version < target; ++version) db.exec(kSteps[static_cast<size_t>(version)]);
  // user_version takes no parameter; the number comes from this program, not from input.
  db.exec("PRAGMA user_version = " + std::to_string(version));
  transaction.commit();
}

}  // namespace varno

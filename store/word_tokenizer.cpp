/*
 * Splits text into folded words with byte offsets by calling SQLite's FTS5 tokenizer directly,
 * outside a query. Construction asks the connection for the FTS5 interface, finds unicode61 there
 * and creates one instance, which the destructor deletes. A tokens() call runs that instance, and
 * add_token collects the words it reports.
 */
#include "store/word_tokenizer.hpp"

#include <sqlite3.h>

namespace varno {

namespace {

fts5_api* fts5_of(sqlite::Database& db) {
  fts5_api* api = nullptr;
  sqlite::Statement s(db, "SELECT fts5(?1)");
  int rc = sqlite3_bind_pointer(s.raw(), 1, &api, "fts5_api_ptr", nullptr);
  if (rc != SQLITE_OK) db.fail(rc);
  // The value arrives through the bound pointer, not the result row: fts5() stores the interface's
  // address in `api` during this step, hence the null check after it.
  s.step();
  if (!api) throw sqlite::Error(SQLITE_ERROR, 0, "full-text search is not available");
  return api;
}

int add_token(void* context, int, const char* token, int size, int begin, int end) {
  static_cast<std::vector<WordToken>*>(context)->push_back(
      {std::string(token, static_cast<size_t>(size)), static_cast<size_t>(begin),
       static_cast<size_t>(end)});
  return SQLITE_OK;
}

}  // namespace

WordTokenizer::WordTokenizer(sqlite::Database& db) : api_(std::make_unique<fts5_tokenizer>()) {
  fts5_api* fts5 = fts5_of(db);
  void* user_data = nullptr;
  int rc = fts5->xFindTokenizer(fts5, "unicode61", &user_data, api_.get());
  if (rc != SQLITE_OK) throw sqlite::Error(rc, 0, "no unicode61 tokenizer");
  const char* args[] = {"remove_diacritics", "2"};
  rc = api_->xCreate(user_data, args, 2, &tokenizer_);
  if (rc != SQLITE_OK) throw sqlite::Error(rc, 0, "the unicode61 tokenizer refused its options");
}

WordTokenizer::~WordTokenizer() {
  if (tokenizer_) api_->xDelete(tokenizer_);
}

std::vector<WordToken> WordTokenizer::tokens(std::string_view text) const {
  std::vector<WordToken> out;
  api_->xTokenize(tokenizer_, &out, FTS5_TOKENIZE_DOCUMENT, text.data(),
                  static_cast<int>(text.size()), add_token);
  return out;
}

}  // namespace varno

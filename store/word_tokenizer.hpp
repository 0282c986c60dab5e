#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite_handle.hpp"

namespace varno {

struct WordToken {
  std::string folded;  // lower case, accents removed, as the search index holds it
  size_t begin, end;   // byte offsets in the text
};

// The search index's own word tokenizer (unicode61, remove_diacritics 2), taken from the
// connection, so that marking words in a line agrees with what the index matched.
class WordTokenizer {
 public:
  explicit WordTokenizer(sqlite::Database& db);
  ~WordTokenizer();
  WordTokenizer(const WordTokenizer&) = delete;
  WordTokenizer& operator=(const WordTokenizer&) = delete;

  std::vector<WordToken> tokens(std::string_view text) const;

 private:
  std::unique_ptr<fts5_tokenizer> api_;
  Fts5Tokenizer* tokenizer_ = nullptr;
};

}  // namespace varno

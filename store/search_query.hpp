#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/word_tokenizer.hpp"

namespace varno {

// A search typed by the user, made into full-text queries in which every term is quoted, so
// nothing the user types (quotes, OR, NEAR, a star) is read as query syntax. Terms are split
// at white space; a message matches when it holds every term, the last one also as the start
// of a word. Terms in Chinese or Japanese script match as substrings.
struct SearchQuery {
  // For the word index (unicode61): e.g. `"cafe" "au"*`; nothing when no term is a word.
  std::optional<std::string> words;
  // For the trigram index: the substring terms of three characters or more.
  std::optional<std::string> trigrams;
  // Substring terms too short for trigrams, each checked on the text itself.
  std::vector<std::string> substrings;

  struct WordTerm {
    std::vector<std::string> folded;  // its tokens, as the index holds them
    bool prefix;                      // the last token may start a longer word
  };
  std::vector<WordTerm> word_terms;
  std::vector<std::string> substring_terms;  // trigram and short ones alike

  // Whether anything in the query can match at all (not only spaces and punctuation).
  bool searchable() const { return words || trigrams || !substrings.empty(); }
};

SearchQuery make_search_query(std::string_view typed, const WordTokenizer& tokenizer);

// The first line of `text` that holds a term of the query, with the half-open ranges of
// every term found in it, in UTF-16 code units (positions in a JavaScript string).
struct LineMatch {
  std::string line;
  std::vector<std::pair<size_t, size_t>> ranges;
};
LineMatch find_matching_line(std::string_view text, const SearchQuery& query,
                             const WordTokenizer& tokenizer);

}  // namespace varno

#include "store/search_query.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"

namespace varno {

namespace {

// Scripts written without spaces between words, which the word index would keep as one long
// token: Han, Hiragana, Katakana (with the half-width forms) and their marks.
bool written_without_spaces(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F) ||
         (c >= 0x20000 && c <= 0x3134F);
}

// The smallest substring the trigram index can find.
constexpr size_t kTrigram = 3;

std::vector<std::u32string> split_terms(std::string_view typed) {
  std::vector<std::u32string> terms(1);
  for (char32_t c : decode_utf8(typed)) {
    if (is_white_space(c)) {
      if (!terms.back().empty()) terms.emplace_back();
    } else {
      terms.back() += c;
    }
  }
  if (terms.back().empty()) terms.pop_back();
  return terms;
}

std::string utf8_of(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// A string in FTS5 query syntax: inside double quotes, a double quote is doubled.
std::string fts_string(std::string_view term) {
  std::string out = "\"";
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void append_term(std::optional<std::string>& query, const std::string& term) {
  query = query ? *query + " " + term : term;
}

// UTF-16 code units in the UTF-8 bytes before `byte`: a four-byte sequence is two units,
// any other one.
size_t utf16_position(std::string_view text, size_t byte) {
  size_t units = 0;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

using ByteRanges = std::vector<std::pair<size_t, size_t>>;

void add_word_ranges(const std::vector<WordToken>& tokens, const SearchQuery::WordTerm& term,
                     ByteRanges& out) {
  const size_t n = term.folded.size();
  for (size_t i = 0; i + n <= tokens.size(); ++i) {
    bool hit = true;
    for (size_t k = 0; k < n && hit; ++k) {
      const std::string& token = tokens[i + k].folded;
      const std::string& wanted = term.folded[k];
      hit = (term.prefix && k + 1 == n) ? token.starts_with(wanted) : token == wanted;
    }
    if (hit) out.emplace_back(tokens[i].begin, tokens[i + n - 1].end);
  }
}

void add_substring_ranges(std::string_view line, const std::string& term, ByteRanges& out) {
  for (size_t at = line.find(term); at != std::string_view::npos;
       at = line.find(term, at + term.size()))
    out.emplace_back(at, at + term.size());
}

// Sorted, with overlapping ranges joined (touching ones stay apart: two terms side by side).
ByteRanges merged(ByteRanges ranges) {
  std::sort(ranges.begin(), ranges.end());
  ByteRanges out;
  for (const auto& r : ranges) {
    if (!out.empty() && r.first < out.back().second)
      out.back().second = std::max(out.back().second, r.second);
    else
      out.push_back(r);
  }
  return out;
}

}  // namespace

SearchQuery make_search_query(std::string_view typed, const WordTokenizer& tokenizer) {
  SearchQuery query;
  std::vector<std::string> word_texts;
  for (const auto& term : split_terms(typed)) {
    std::string text = utf8_of(term);
    if (std::any_of(term.begin(), term.end(), written_without_spaces)) {
      query.substring_terms.push_back(text);
      if (term.size() >= kTrigram)
        append_term(query.trigrams, fts_string(text));
      else
        query.substrings.push_back(text);
      continue;
    }
    auto tokens = tokenizer.tokens(text);
    if (tokens.empty()) continue;  // punctuation only: nothing the index holds
    SearchQuery::WordTerm word{{}, false};
    for (auto& t : tokens) word.folded.push_back(std::move(t.folded));
    query.word_terms.push_back(std::move(word));
    word_texts.push_back(std::move(text));
  }
  for (size_t i = 0; i < word_texts.size(); ++i) {
    bool last = i + 1 == word_texts.size();
    query.word_terms[i].prefix = last;
    append_term(query.words, fts_string(word_texts[i]) + (last ? "*" : ""));
  }
  return query;
}

LineMatch find_matching_line(std::string_view text, const SearchQuery& query,
                             const WordTokenizer& tokenizer) {
  std::optional<std::string_view> first_line;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!first_line) first_line = line;
    ByteRanges found;
    auto tokens = tokenizer.tokens(line);
    for (const auto& term : query.word_terms) add_word_ranges(tokens, term, found);
    for (const auto& term : query.substring_terms) add_substring_ranges(line, term, found);
    if (!found.empty()) {
      LineMatch match{std::string(line), {}};
      for (const auto& [b, e] : merged(std::move(found)))
        match.ranges.emplace_back(utf16_position(line, b), utf16_position(line, e));
      return match;
    }
    start = end + 1;
  }
  // The terms matched only across what the line check sees (the trigram index folds case,
  // say): the first line, nothing marked.
  return {std::string(first_line.value_or("")), {}};
}

}  // namespace varno

// The visibility summary on any leaderboard answer: the first line is the company name
// (empty: none), the rest the service's JSON.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/visibility.hpp"
#include "core/unicode_text.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace varno;

// Anything but a non-negative integer, such as -3, 2.5 or "7", counts as 0.
std::uint64_t plain_count(const Json& v) {
  return v.is_number_unsigned() ? v.get<std::uint64_t>() : 0;
}

std::string ascii_case_flipped(std::string text) {
  for (char& c : text) {
    // Bytes of multi-byte UTF-8 characters lie outside both ranges, so a valid name stays valid
    // after the flip.
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const Json& entries_of(const Json& leaderboard) {
  // Static, because the caller gets a reference that must outlive this call.
  static const Json kNone = Json::array();
  if (!leaderboard.is_object()) return kNone;
  auto it = leaderboard.find("data");
  return it != leaderboard.end() && it->is_array() ? *it : kNone;
}

// Competitors are entries of the answer, unchanged and in their order.
bool is_ordered_selection(const Json& picked, const Json& entries) {
  auto from = entries.begin();
  for (const Json& p : picked) {
    // The search resumes after the last match, so one entry cannot vouch for two competitors: with
    // entries [a, b, a], picking [a, a] passes but [b, b] or [b, a, b] fails.
    from = std::find(from, entries.end(), p);
    if (from == entries.end()) return false;
    ++from;
  }
  return true;
}

void check_summary(const Json& leaderboard, const std::optional<std::string>& company,
                   const Json& s) {
  const Json& entries = entries_of(leaderboard);
  FUZZ_CHECK(s.size() == 6);
  for (const char* key : {"score", "ourMentions", "ourRank", "totalMentions", "totalCompanies"})
    FUZZ_CHECK(s.contains(key) && s[key].is_number_unsigned());
  FUZZ_CHECK(s["totalCompanies"] == entries.size());
  // A missing `meta` becomes null, which gives a total of 0 below, as does a count that is not a
  // plain one.
  const Json meta = leaderboard.is_object() ? leaderboard.value("meta", Json()) : Json();
  const std::uint64_t total =
      meta.is_object() && meta.contains("totalMentions") ? plain_count(meta["totalMentions"]) : 0;
  FUZZ_CHECK(s["totalMentions"] == total);

  const Json& competitors = s["topCompetitors"];
  FUZZ_CHECK(competitors.is_array() && competitors.size() <= 5);
  FUZZ_CHECK(is_ordered_selection(competitors, entries));

  const auto ours = s["ourMentions"].get<std::uint64_t>();
  const auto score = s["score"].get<std::uint64_t>();
  // The score is the rounded percentage: 2 of 3 is 66.67, so 67 passes and 66 does not. At an
  // exact half, such as 1 of 8 or 12.5, both neighbours pass, and 1e-9 absorbs floating-point
  // error. When `ours` exceeds `total` the score is not compared.
  if (total == 0)
    FUZZ_CHECK(score == 0);
  else if (ours <= total)
    FUZZ_CHECK(std::fabs(double(score) - double(ours) * 100.0 / double(total)) <= 0.5 + 1e-9);

  // With no company nothing can be ours or be left out as ours, so the competitors fill up to five
  // places: 3 entries give 3, 8 give 5.
  if (!company || company->empty()) {
    FUZZ_CHECK(ours == 0 && s["ourRank"] == 0 && score == 0);
    FUZZ_CHECK(competitors.size() == std::min<std::size_t>(5, entries.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\n');
  if (cut == std::string_view::npos) return 0;
  std::string name(input.substr(0, cut));
  if (!is_valid_utf8(name)) return 0;  // it arrives as a JSON string
  Json leaderboard = Json::parse(input.substr(cut + 1), nullptr, false);
  if (leaderboard.is_discarded()) return 0;

  std::optional<std::string> company;
  if (!name.empty()) company = name;
  Json summary = visibility_summary(leaderboard, company);
  check_summary(leaderboard, company, summary);
  // The match ignores case: flipping the case of ASCII letters changes nothing.
  if (company) FUZZ_CHECK(visibility_summary(leaderboard, ascii_case_flipped(name)) == summary);
  // An empty name is no name.
  else
    FUZZ_CHECK(visibility_summary(leaderboard, std::string()) == summary);
  return 0;
}

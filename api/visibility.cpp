/*
 * Fetches a website's leaderboard and opportunities, and condenses a leaderboard into a small
 * summary. The two fetches are single api_get calls; visibility_summary does no input or output
 * and works on JSON already received. It accepts any JSON shape: parts that are missing or of the
 * wrong type count as zero or as an empty list.
 */
#include "api/visibility.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "api/api_request.hpp"

namespace varno {

namespace {

constexpr std::size_t kTopCompetitors = 5;

// Unicode's full default lower-case mapping (root locale: no language-specific rules).
std::string lower_case(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// A member written as a plain non-negative integer (no sign, fraction or exponent; the
// parser keeps exactly those as unsigned), else 0.
std::uint64_t count_member(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  return it != object.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

std::string company_of(const Json& entry) {
  if (!entry.is_object()) return "";
  auto it = entry.find("company");
  return it != entry.end() && it->is_string() ? lower_case(it->get<std::string>()) : "";
}

// Rounds to the nearest whole percent, halves upward: 1 of 8 is 12.5 and gives 13. A total of 0
// gives 0 instead of a division by zero.
std::uint64_t percent_share(std::uint64_t part, std::uint64_t total) {
  if (total == 0) return 0;
  const double score = std::round(static_cast<double>(part) / static_cast<double>(total) * 100.0);
  // A share of absurd counts could exceed the integer range; it saturates there.
  constexpr double kLimit = 18446744073709551616.0;
  // Converting a double of 2^64 or more to a 64-bit integer is undefined, so the limit is tested
  // before the cast.
  return score >= kLimit ? std::numeric_limits<std::uint64_t>::max()
                         : static_cast<std::uint64_t>(score);
}

}  // namespace

Json visibility_summary(const Json& leaderboard, const std::optional<std::string>& company_name) {
  const std::string target = company_name ? lower_case(*company_name) : "";
  // Gives `entries` a valid empty array to point to when the answer holds no usable "data".
  static const Json kNoEntries = Json::array();
  const Json* entries = &kNoEntries;
  // operator[] on a const Json needs an existing key, so contains has to be tested first.
  if (leaderboard.is_object() && leaderboard.contains("data") && leaderboard["data"].is_array())
    entries = &leaderboard["data"];
  // value() throws on anything but an object, hence the test. A missing "meta" becomes null, which
  // count_member turns into 0.
  const std::uint64_t total = leaderboard.is_object()
                                  ? count_member(leaderboard.value("meta", Json()), "totalMentions")
                                  : 0;

  std::uint64_t our_mentions = 0, our_rank = 0;
  Json competitors = Json::array();
  for (const Json& entry : *entries) {
    const std::string name = company_of(entry);
    // An empty target is ruled out first because find("") succeeds in every name. The test works
    // both ways: "acme" matches "acme inc", and "acme inc" matches "acme".
    const bool own = !target.empty() && (name.find(target) != std::string::npos ||
                                         target.find(name) != std::string::npos);
    if (own) {
      our_mentions = count_member(entry, "mentions");
      our_rank = count_member(entry, "rank");
    } else if (competitors.size() < kTopCompetitors) {
      // Keeps the first five in the order received, without sorting. Later ones are dropped here
      // but still count in totalCompanies.
      competitors.push_back(entry);
    }
  }
  // With 30 own mentions of 120 in total the score is 25. When no entry is our own, score,
  // mentions and rank are all 0.
  return Json{{"score", percent_share(our_mentions, total)},
              {"ourMentions", our_mentions},
              {"ourRank", our_rank},
              {"totalMentions", total},
              {"totalCompanies", entries->size()},
              {"topCompetitors", std::move(competitors)}};
}

Outcome get_leaderboard(const Places& places, const std::string& website_id) {
  return api_get(places, "/websites/" + website_id + "/prompts/leaderboard?lastDays=30");
}

Outcome get_opportunities(const Places& places, const std::string& website_id) {
  return api_get(places, "/websites/" + website_id + "/opportunities", kListBodyBytes);
}

}  // namespace varno

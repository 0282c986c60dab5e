/*
 * Checks the visibility summary at two levels. A table hands leaderboard answers straight to the
 * summary function, with no service involved, and covers name matching, rounding, limits and
 * malformed answers. One fixture test then runs the whole command through the dispatcher and the
 * mock service, to show that the company argument and the fetched leaderboard reach the same
 * calculation. Expected summaries are written as JSON text and parsed before comparing, so spacing
 * and key order do not matter, while the order of competitors does.
 */
#include "api/visibility.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "tests/unit/api/service_fixture.hpp"

namespace varno {
namespace {

// One row of the table: the inputs of a single summary call and its whole expected result. Since
// the full object is compared, a field added to the summary must be added to every row.
struct SummaryCase {
  const char* name;
  // Parsed before the call, so it must be valid JSON, though it need not be a leaderboard: the
  // last rows use an error object and a bare null, and both expect zeros and an empty competitor
  // list instead of a failure.
  const char* leaderboard;  // the service's answer
  // No value and an empty string are separate inputs with the same outcome: nothing counts as own,
  // so score, mentions and rank stay 0. The empty string needs its own row because every name
  // contains it, and plain containment would make each entry own.
  std::optional<std::string> company;
  const char* summary;  // expected, as JSON text
};

// Without this, GoogleTest would describe a failing row by its raw contents; the name points to
// the row directly.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// Needs no home, key or service, because the function works on values alone.
class VisibilitySummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(VisibilitySummary, Computes) {
  const SummaryCase& c = GetParam();
  // Competitor entries are expected back as they came, unknown fields such as "extra" included and
  // missing ones not filled in.
  EXPECT_EQ(visibility_summary(Json::parse(c.leaderboard), c.company), Json::parse(c.summary));
}

// The score is own mentions as a percentage of the total, rounded: 3 of 20 gives 15, 1 of 8 is
// 12.5 and gives 13, 2 of 3 gives 67, and 5 of 4 gives 125. A zero total gives 0 instead of a
// division. In the first row both "ACME Corp" and "Ac" are own, and the later one supplies the 3
// mentions and rank 3. Counts written as 12.0, -3 or 1e2 are read as 0. Of seven competitors the
// first five stay, in the service's order and not sorted by rank.
INSTANTIATE_TEST_SUITE_P(
    Table, VisibilitySummary,
    ::testing::Values(
        // Containment both ways on lower-cased names: "acme corp" holds "acme", "ac" is
        // held by "acme", "acne" neither. The later own entry wins.
        SummaryCase{"ContainmentBothWays",
                    R"({"data":[{"company":"ACME Corp","mentions":10,"rank":1},
                                {"company":"Acne","mentions":7,"rank":2,"extra":"kept"},
                                {"company":"Ac","mentions":3,"rank":3}],
                        "meta":{"totalMentions":20}})",
                    "Acme",
                    R"({"score":15,"ourMentions":3,"ourRank":3,"totalMentions":20,
                        "totalCompanies":3,
                        "topCompetitors":[{"company":"Acne","mentions":7,"rank":2,"extra":"kept"}]})"},
        SummaryCase{"NoCompanyNameMakesEveryEntryACompetitor",
                    R"({"data":[{"company":"Acme","mentions":4,"rank":1},{"company":"B"}],
                        "meta":{"totalMentions":8}})",
                    std::nullopt,
                    R"({"score":0,"ourMentions":0,"ourRank":0,"totalMentions":8,"totalCompanies":2,
                        "topCompetitors":[{"company":"Acme","mentions":4,"rank":1},{"company":"B"}]})"},
        SummaryCase{
            "EmptyCompanyNameIsNoTarget",
            R"({"data":[{"company":"Acme","mentions":4,"rank":1}],"meta":{"totalMentions":8}})", "",
            R"({"score":0,"ourMentions":0,"ourRank":0,"totalMentions":8,"totalCompanies":1,
                        "topCompetitors":[{"company":"Acme","mentions":4,"rank":1}]})"},
        SummaryCase{"EntryWithoutCompanyIsOwn",
                    R"({"data":[{"company":7,"mentions":4,"rank":2}],"meta":{"totalMentions":8}})",
                    "Acme",
                    R"({"score":50,"ourMentions":4,"ourRank":2,"totalMentions":8,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{"MissingMetaGivesZeroTotalAndScore",
                    R"({"data":[{"company":"Acme","mentions":5,"rank":1}]})", "Acme",
                    R"({"score":0,"ourMentions":5,"ourRank":1,"totalMentions":0,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{"OnlyPlainNonNegativeIntegersCount",
                    R"({"data":[{"company":"Acme","mentions":12.0,"rank":-3}],
                        "meta":{"totalMentions":1e2}})",
                    "Acme",
                    R"({"score":0,"ourMentions":0,"ourRank":0,"totalMentions":0,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{"EightEntriesKeepTheFirstFiveCompetitorsInOrder",
                    R"({"data":[{"company":"C1","rank":9},{"company":"C2"},{"company":"Acme Inc"},
                                {"company":"C3"},{"company":"c4"},{"company":"C5"},{"company":"C6"},
                                {"company":"C7"}],
                        "meta":{"totalMentions":0}})",
                    "acme",
                    R"({"score":0,"ourMentions":0,"ourRank":0,"totalMentions":0,"totalCompanies":8,
                        "topCompetitors":[{"company":"C1","rank":9},{"company":"C2"},
                                          {"company":"C3"},{"company":"c4"},{"company":"C5"}]})"},
        SummaryCase{
            "HalfRoundsAwayFromZero",
            R"({"data":[{"company":"Acme","mentions":1,"rank":4}],"meta":{"totalMentions":8}})",
            "Acme",
            R"({"score":13,"ourMentions":1,"ourRank":4,"totalMentions":8,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{
            "TwoThirdsRoundsUp",
            R"({"data":[{"company":"Acme","mentions":2,"rank":1}],"meta":{"totalMentions":3}})",
            "Acme",
            R"({"score":67,"ourMentions":2,"ourRank":1,"totalMentions":3,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{
            "NoCapAtOneHundred",
            R"({"data":[{"company":"Acme","mentions":5,"rank":1}],"meta":{"totalMentions":4}})",
            "Acme",
            R"({"score":125,"ourMentions":5,"ourRank":1,"totalMentions":4,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{"HugeCountsSaturateTheScore",
                    R"({"data":[{"company":"Acme","mentions":18446744073709551615}],
                        "meta":{"totalMentions":1}})",
                    "Acme",
                    R"({"score":18446744073709551615,"ourMentions":18446744073709551615,
                        "ourRank":0,"totalMentions":1,"totalCompanies":1,"topCompetitors":[]})"},
        // Full default mapping: U+0130 lowers to "i" + U+0307, which simple or ASCII-only
        // lower-casing would not give.
        SummaryCase{"FullUnicodeLowerCasing",
                    R"({"data":[{"company":"i\u0307stanbul tours","mentions":3,"rank":1},
                                {"company":"ÉCOLE","mentions":1,"rank":2},
                                {"company":"istanbul","mentions":2,"rank":3}],
                        "meta":{"totalMentions":6}})",
                    "\u0130STANBUL",
                    R"({"score":50,"ourMentions":3,"ourRank":1,"totalMentions":6,"totalCompanies":3,
                        "topCompetitors":[{"company":"ÉCOLE","mentions":1,"rank":2},
                                          {"company":"istanbul","mentions":2,"rank":3}]})"},
        SummaryCase{"NonAsciiTargetMatchesOtherCase",
                    R"({"data":[{"company":"école privée","mentions":1,"rank":1}],
                        "meta":{"totalMentions":2}})",
                    "ÉCOLE",
                    R"({"score":50,"ourMentions":1,"ourRank":1,"totalMentions":2,"totalCompanies":1,
                        "topCompetitors":[]})"},
        SummaryCase{"ErrorAnswerGivesAnEmptySummary", R"({"error":"Website not found"})", "Acme",
                    R"({"score":0,"ourMentions":0,"ourRank":0,"totalMentions":0,"totalCompanies":0,
                        "topCompetitors":[]})"},
        SummaryCase{"NullAnswerGivesAnEmptySummary", "null", "Acme",
                    R"({"score":0,"ourMentions":0,"ourRank":0,"totalMentions":0,"totalCompanies":0,
                        "topCompetitors":[]})"}),
    [](const auto& info) { return std::string(info.param.name); });

using VisibilityScore = testing::ServiceTest;

// The command end to end against the demo leaderboard.
TEST_F(VisibilityScore, VisibilityScoreSummarisesTheLeaderboard) {
  // Stored before the call because this command sends the key in its Authorization header.
  store_key("k");
  // The name is in capitals, so the match also depends on lower-casing here.
  const Outcome answer =
      call("get_visibility_score", {{"websiteId", "w1"}, {"companyName", "ACME"}});
  // Stops here on failure, since the checks below read the answer's value.
  ASSERT_TRUE(answer.ok()) << answer.error();
  // No script is set, so these figures come from the mock's built-in leaderboard and must change
  // along with it.
  EXPECT_EQ(answer.value()["score"], 25);
  EXPECT_EQ(answer.value()["ourRank"], 2);
  // Four is below the limit of five, so the list has not been cut and holds all the competitors.
  EXPECT_EQ(answer.value()["topCompetitors"].size(), 4u);
}

}  // namespace
}  // namespace varno

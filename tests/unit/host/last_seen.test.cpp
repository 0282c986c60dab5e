/*
 * Checks the answers the host keeps for the page to fall back on when the service fails. The tests
 * call commands against a mock service and read the kept answer back through get_last_seen, where
 * null means that nothing is kept. They cover which answers are kept, what must leave a kept one
 * alone, how websites are told apart, and that saving a key drops everything.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/unit/api/service_fixture.hpp"

namespace varno::testing {
namespace {

// Uses the system clock because seenAt is compared with it; a steady clock has no fixed zero
// point.
std::int64_t last_seen_now_ms() {
  using namespace std::chrono;
  // The cast drops fractions of a millisecond, so a reading can equal a seenAt taken just after
  // it. The bounds in the test are inclusive for this.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct KeptCase {
  const char* command;
  const char* args;          // the command's arguments, as JSON text
  const char* service_path;  // the request it makes
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.command; }

class LastSeen : public ServiceTest {
 protected:
  Outcome kept(const std::string& command, const char* website_id = "w1") {
    return call("get_last_seen", {{"command", command}, {"websiteId", website_id}});
  }
};

// LastSeen already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class LastSeenThroughFailures : public LastSeen, public ::testing::WithParamInterface<KeptCase> {};

// What the page fell back on must be the last good answer: neither an error answer of the
// service nor a request that never reached it may replace or erase it.
TEST_P(LastSeenThroughFailures, KeepsTheLastAnswerHoldingDataThroughErrorsAndOutages) {
  const KeptCase& c = GetParam();
  const Json args = Json::parse(c.args);
  store_key("k");
  // Nothing is kept yet, so what is read later must come from the call below.
  EXPECT_TRUE(kept(c.command).value().is_null());

  // The two readings enclose the call: with 1000 before and 1040 after, a seenAt of 999 or 1041
  // would fail.
  const std::int64_t before = last_seen_now_ms();
  const Outcome good = call(c.command, args);
  const std::int64_t after = last_seen_now_ms();
  ASSERT_TRUE(good.ok()) << good.error();
  const Outcome first = kept(c.command);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().is_object()) << first.value();
  EXPECT_EQ(first.value()["answer"], good.value());
  EXPECT_GE(first.value()["seenAt"].get<std::int64_t>(), before);
  EXPECT_LE(first.value()["seenAt"].get<std::int64_t>(), after);

  // The command still answers ok to this 401, so ok alone cannot decide whether an answer is kept.
  mock.script({{"path", c.service_path}, {"status", 401}, {"json", {{"error", "Unauthorized"}}}});
  EXPECT_TRUE(call(c.command, args).ok());
  // Compares seenAt along with the answer, so a mere refresh of the time fails too.
  EXPECT_EQ(kept(c.command).value(), first.value());

  const std::string origin = "http://127.0.0.1:" + std::to_string(closed_port());
  // A search from the end that may start no later than position 0 matches only a prefix; the
  // address that follows varies with the port.
  EXPECT_EQ(call_at(origin, c.command, args).error().rfind("error sending request for url (", 0),
            0u);
  EXPECT_EQ(kept(c.command).value(), first.value());
}

// The score is asked for with a companyName but read back by website alone. Command names serve as
// test names, which must be unique and free of punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(Commands, LastSeenThroughFailures,
                         ::testing::Values(KeptCase{"list_websites", "{}", "/api/v1/websites"},
                                           KeptCase{"get_visibility_score",
                                                    R"({"websiteId":"w1","companyName":"ACME"})",
                                                    "/api/v1/websites/w1/prompts/leaderboard"},
                                           KeptCase{"get_opportunities", R"({"websiteId":"w1"})",
                                                    "/api/v1/websites/w1/opportunities"},
                                           KeptCase{"list_articles", R"({"websiteId":"w1"})",
                                                    "/api/v1/websites/w1/articles"}),
                         [](const auto& info) { return std::string(info.param.command); });

TEST_F(LastSeen, KeepsEachWebsiteApartAndOnlyTheUnfilteredArticles) {
  store_key("k");
  ASSERT_TRUE(call("get_opportunities", {{"websiteId", "w1"}}).ok());
  EXPECT_TRUE(kept("get_opportunities", "w2").value().is_null());
  ASSERT_TRUE(call("get_opportunities", {{"websiteId", "w2"}}).ok());
  // Relies on the mock answering differently for the two websites.
  EXPECT_NE(kept("get_opportunities", "w2").value()["answer"],
            kept("get_opportunities", "w1").value()["answer"]);

  // A filtered list is only part of the articles; kept, it would later pass for the whole.
  ASSERT_TRUE(call("list_articles", {{"websiteId", "w1"}, {"status", "draft"}}).ok());
  EXPECT_TRUE(kept("list_articles").value().is_null());
  // The website list is one for the account: a website id given with it changes nothing.
  ASSERT_TRUE(call("list_websites").ok());
  EXPECT_EQ(kept("list_websites", "w9").value(),
            call("get_last_seen", {{"command", "list_websites"}}).value());
}

// Covers three answers that are ok yet hold no data: a null body, an object whose data is null,
// and an error object.
TEST_F(LastSeen, AnAnswerWithoutDataIsNotKept) {
  store_key("k");
  mock.script(Json::array(
      {{{"path", "/api/v1/websites"}, {"json", nullptr}},
       {{"path", "/api/v1/websites/w1/opportunities"}, {"json", {{"data", nullptr}}}}}));
  ASSERT_TRUE(call("list_websites").ok());
  ASSERT_TRUE(call("get_opportunities", {{"websiteId", "w1"}}).ok());
  // An unknown website answers {"error": "Website not found"}, summarised all the same.
  ASSERT_TRUE(call("get_visibility_score", {{"websiteId", "w9"}}).ok());
  EXPECT_TRUE(kept("list_websites").value().is_null());
  EXPECT_TRUE(kept("get_opportunities").value().is_null());
  EXPECT_TRUE(kept("get_visibility_score", "w9").value().is_null());
}

// Another key may be another account: nothing the one before saw may be shown for it, and a
// sign-out (an empty key) leaves nothing of it either.
TEST_F(LastSeen, ForgetsEveryKeptAnswerWhenTheKeyIsSaved) {
  for (const char* key : {"k2", ""}) {
    // Each round fills the kept answers anew, since the save in the round before dropped them.
    store_key("k");
    ASSERT_TRUE(call("list_websites").ok());
    ASSERT_TRUE(call("get_opportunities", {{"websiteId", "w1"}}).ok());
    // Without something to forget, the null checks below would prove nothing.
    ASSERT_FALSE(kept("list_websites").value().is_null());
    ASSERT_TRUE(call("save_api_key", {{"key", key}}).ok()) << key;
    EXPECT_TRUE(kept("list_websites").value().is_null()) << key;
    EXPECT_TRUE(kept("get_opportunities").value().is_null()) << key;
  }
}

// Tells two refusals apart: a command whose answers are not kept at all, and one that is kept but
// was asked for without its website.
TEST_F(LastSeen, RefusesCommandsItDoesNotKeep) {
  EXPECT_EQ(call("get_last_seen", {{"command", "get_account_info"}}).error(),
            "No answers of `get_account_info` are kept.");
  EXPECT_EQ(call("get_last_seen", {{"command", "get_opportunities"}}).error(),
            "`get_opportunities` is kept per website: give its websiteId.");
}

}  // namespace
}  // namespace varno::testing

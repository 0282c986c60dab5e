// A long backlog of deep links through varno-bridge: queued while nothing drains, then
// drained whole, in arrival order, once.
#include <gtest/gtest.h>

#include <sstream>

#include "core/outcome.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

constexpr int kLinks = 1000;

// The number in the query makes each link unique, so a lost, repeated or misplaced one shows. Link
// 8 has query q8 and websiteId w1.
std::string link_number(int n) {
  return "varno://generate-article?query=q" + std::to_string(n) + "&websiteId=w" +
         std::to_string(n % 7);
}

TEST(DeepLinkBacklog, ThousandQueuedLinksDrainInOrderWithNoneLostOrRepeated) {
  testing::ProgramHome home;
  std::string input;
  for (int n = 0; n < kLinks; ++n)
    input += Json{{"id", n}, {"deepLink", link_number(n)}}.dump() + "\n";
  // Text ids cannot clash with the numeric ids 0 to 999 of the links.
  input += R"({"id": "first", "cmd": "take_pending_deep_links", "args": {}})"
           "\n"
           R"({"id": "second", "cmd": "take_pending_deep_links", "args": {}})"
           "\n";
  auto result = testing::run_process({VARNO_BRIDGE_BIN, "--stdio"}, input);
  ASSERT_EQ(result.exit_code, 0) << result.err;

  // accepted is both the count and the next id expected. If the answers ran 0, 1, 3, it would stay
  // at 2 and the check below would fail.
  int signals = 0, accepted = 0;
  Json first, second;
  std::istringstream out(result.out);
  for (std::string line; std::getline(out, line);) {
    Json message = Json::parse(line);
    // Signals are sorted out first because they have no id to compare.
    if (message.value("event", "") == "deep-link-signal")
      ++signals;
    else if (message["id"] == "first")
      first = message["ok"];
    else if (message["id"] == "second")
      second = message["ok"];
    else if (message.contains("ok") && message["ok"].is_null() && message["id"] == accepted)
      ++accepted;
  }
  EXPECT_EQ(signals, kLinks);
  EXPECT_EQ(accepted, kLinks);  // every link answered, in the order sent
  // first is still null if the drain was never answered, so this stops the test before the list is
  // indexed.
  ASSERT_TRUE(first.is_array());
  ASSERT_EQ(first.size(), static_cast<size_t>(kLinks));
  for (int n = 0; n < kLinks; ++n) {
    ASSERT_EQ(first[n]["url"], link_number(n)) << "position " << n;
    ASSERT_EQ(first[n]["params"]["query"], "q" + std::to_string(n));
  }
  // An empty array shows that the first drain emptied the queue; a missing answer would leave null
  // and fail.
  EXPECT_EQ(second, Json::array());
}

}  // namespace
}  // namespace varno

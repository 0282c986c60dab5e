// A stored key goes into the Authorization header whole or not at all: a byte that cannot
// stand in a header value fails every service command before anything is sent.
#include <string>

#include "tests/unit/api/service_fixture.hpp"

namespace varno::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Compared for equality below, so any rewording of the message fails the unsendable rows.
const char* const kUnsendable =
    "API key contains characters that cannot be sent. Enter it again in Settings.";

// One stored key; `sendable` picks which half of the test applies to it.
struct KeyCase {
  const char* name;
  std::string key;
  bool sendable;
};

// GoogleTest finds this by argument-dependent lookup; printing the name keeps control bytes out of
// the test output.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class StoredKeys : public ServiceTest, public ::testing::WithParamInterface<KeyCase> {};

// Service commands of each method, the visibility score's post-processing included.
const std::pair<const char*, Json> kCommands[] = {
    {"list_websites", Json::object()},
    {"get_visibility_score", {{"websiteId", "w1"}}},
    {"create_website", {{"name", "n"}, {"url", "u"}, {"competitors", Json::array()}}},
    {"update_article", {{"websiteId", "w1"}, {"articleId", "a1"}, {"body", {{"title", "t"}}}}},
};

// The key is stored once, then the commands run in turn on the same host, and the recorded
// requests are checked together at the end.
TEST_P(StoredKeys, AreSentWholeOrFailEveryCommandBeforeSending) {
  const auto& c = GetParam();
  store_key(c.key);
  for (const auto& [command, args] : kCommands) {
    const Outcome answer = call(command, args);
    if (c.sendable) {
      EXPECT_TRUE(answer.ok()) << command << ": " << answer.error();
    } else {
      EXPECT_EQ(answer.error(), kUnsendable) << command;
      // The message must not quote the key back, not even in part of a longer text.
      EXPECT_THAT(answer.error(), Not(HasSubstr(c.key)));
    }
  }
  const Json sent = requests();
  if (!c.sendable) {
    EXPECT_THAT(sent, IsEmpty());
    return;
  }
  // One request per command, four in all; a retry or a skipped send would change the count.
  ASSERT_EQ(sent.size(), std::size(kCommands));
  for (const Json& request : sent)
    EXPECT_THAT(header_values(request, "Authorization"), ElementsAre("Bearer " + c.key));
}

// The NUL key passes its length, 4, because a plain literal would end at the NUL and store "ab".
// Literals are split after \x1f and \x01 because a hex escape takes in all hex digits that follow:
// "\x1fc" would be a single escape. Tab is the one control byte expected to pass, and bytes above
// 0x7F pass too.
INSTANTIATE_TEST_SUITE_P(Keys, StoredKeys,
                         ::testing::Values(KeyCase{"Nul", std::string("ab\0c", 4), false},
                                           KeyCase{"CarriageReturn", "ab\rc", false},
                                           KeyCase{"CarriageReturnAtTheEnd", "ab\r", false},
                                           KeyCase{"UnitSeparator",
                                                   "ab\x1f"
                                                   "c",
                                                   false},
                                           KeyCase{"Escape", "\x1b[0mab", false},
                                           KeyCase{"StartOfHeading",
                                                   "\x01"
                                                   "ab",
                                                   false},
                                           KeyCase{"Delete", "ab\x7f", false},
                                           KeyCase{"TabInside", "ab\tc", true},
                                           KeyCase{"NonAscii", "cl\xC3\xA9-\xE2\x82\xAC", true},
                                           KeyCase{"Printable", "vrn_live_0123456789", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varno::testing

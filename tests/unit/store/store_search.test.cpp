// Searching the chats: every term quoted (nothing typed is query syntax), the last one also a
// word's start, accents and case folded, Chinese and Japanese found inside longer runs, and
// the matching line marked in JavaScript string positions.
#include <gtest/gtest.h>

#include "store/store.hpp"
#include "tests/unit/store/store_test_support.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

// One message per chat, stored in this order (so listed newest first, bottom up).
const std::pair<const char*, const char*> kMessages[] = {
    {"only-a", "alpha a here"},
    {"literal", "say a\" OR \"b now"},
    {"near", "we are nearly there"},
    {"cafe", "Where is the café?\nMeet me at the CAFÉ tomorrow"},
    {"dessert", "🎉 Crème brûlée at the café 🎉"},
    {"beijing", "我喜欢北京烤鸭"},
    {"tokyo", "明日は東京タワーに行きます"},
    {"lines", "first line\nsecond line has pineapple\nthird pineapple"},
};

struct SearchCase {
  const char* query;
  std::vector<std::string> chats;  // newest first
  const char* line;                // match.text of the first chat
  Json ranges;                     // match.ranges of the first chat
};

const SearchCase kSearches[] = {
    // Quotes and operators are literal text: only the message holding a, or and b.
    {"a\" OR \"b", {"literal"}, "say a\" OR \"b now", Json::parse("[[4,5],[7,9],[11,12]]")},
    {"NEAR(", {"near"}, "we are nearly there", Json::parse("[[7,13]]")},
    {"there*", {"near"}, "we are nearly there", Json::parse("[[14,19]]")},
    {"\"", {}, "", nullptr},
    // The last term is also the start of a word; the others are whole words.
    {"tomor", {"cafe"}, "Meet me at the CAFÉ tomorrow", Json::parse("[[20,28]]")},
    {"tomor cafe", {}, "", nullptr},
    {"cafe tomor", {"cafe"}, "Where is the café?", Json::parse("[[13,17]]")},
    // Accents and case fold both ways; positions count UTF-16 units (the emoji is two).
    {"CAFE", {"dessert", "cafe"}, "🎉 Crème brûlée at the café 🎉", Json::parse("[[23,27]]")},
    {"creme café", {"dessert"}, "🎉 Crème brûlée at the café 🎉", Json::parse("[[3,8],[23,27]]")},
    {"brulee", {"dessert"}, "🎉 Crème brûlée at the café 🎉", Json::parse("[[9,15]]")},
    // Substrings of text written without spaces: short ones and trigram ones.
    {"北京", {"beijing"}, "我喜欢北京烤鸭", Json::parse("[[3,5]]")},
    {"北京烤鸭", {"beijing"}, "我喜欢北京烤鸭", Json::parse("[[3,7]]")},
    {"東京タワー", {"tokyo"}, "明日は東京タワーに行きます", Json::parse("[[3,8]]")},
    {"タワー 東京", {"tokyo"}, "明日は東京タワーに行きます", Json::parse("[[3,5],[5,8]]")},
    {"大阪", {}, "", nullptr},
    // The first line that holds a term, every occurrence in it marked.
    {"pineapple", {"lines"}, "second line has pineapple", Json::parse("[[16,25]]")},
    {"line pine", {"lines"}, "first line", Json::parse("[[6,10]]")},
};

TEST(StoreSearch, FindsChatsByTheirWords) {
  testing::TempDir dir;
  Store store(dir.path() / "varno.sqlite3");
  for (const auto& [chat, text] : kMessages) testing::store_message(store, chat, "user", text);

  for (const auto& c : kSearches) {
    Json found = testing::ok_value(store.list_chats(std::string(c.query)));
    std::vector<std::string> chats;
    for (const auto& f : found) chats.push_back(f["chatId"].get<std::string>());
    EXPECT_EQ(chats, c.chats) << c.query;
    if (found.empty() || chats != c.chats) continue;
    EXPECT_EQ(found[0]["match"]["text"], c.line) << c.query;
    EXPECT_EQ(found[0]["match"]["ranges"], c.ranges) << c.query;
  }
}

TEST(StoreSearch, TheFirstMatchingMessageOfAChatIsShown) {
  testing::TempDir dir;
  Store store(dir.path() / "varno.sqlite3");
  testing::store_message(store, "c", "user", "nothing here");
  testing::store_message(store, "c", "assistant", "the answer is 42 apples");
  testing::store_message(store, "c", "user", "more apples please");
  Json found = testing::ok_value(store.list_chats("apples"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["match"]["text"], "the answer is 42 apples");
  EXPECT_EQ(found[0]["messages"], 3);
}

}  // namespace
}  // namespace varno

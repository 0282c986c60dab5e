// Chats and drafts through the store: what is kept, listed, answered, exported and removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "store/sqlite_handle.hpp"
#include "store/store.hpp"
#include "tests/unit/store/store_test_support.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// Members are built in this order and destroyed in reverse: `file` needs `dir`, and `store` needs
// `file`, so the store is gone before its folder's owner is.
struct StoreFixture : ::testing::Test {
  testing::TempDir dir;
  fs::path file = dir.path() / "varno.sqlite3";
  Store store{file};
};

using StoreChats = StoreFixture;

TEST_F(StoreChats, KeepsEachChatWithItsMessagesOldestFirst) {
  Json first = testing::ok_value(
      store.store_chat_message("c1", "/work/site", "site-9", "user", "Write a title\nfor my post"));
  testing::store_message(store, "c1", "assistant", "Here is one: **Hi**");
  testing::store_message(store, "c2", "assistant", "A reply before any question");

  EXPECT_TRUE(first["id"].is_number_integer());
  EXPECT_TRUE(first["at"].is_number_integer());
  Json chat = testing::ok_value(store.get_chat("c1"));
  EXPECT_EQ(chat["chatId"], "c1");
  EXPECT_EQ(chat["folder"], "/work/site");
  EXPECT_EQ(chat["websiteId"], "site-9");
  ASSERT_EQ(chat["messages"].size(), 2u);
  // The time kept with the message must be the very one the store answered when saving it.
  EXPECT_EQ(chat["messages"][0],
            Json({{"role", "user"}, {"text", "Write a title\nfor my post"}, {"at", first["at"]}}));
  EXPECT_EQ(chat["messages"][1]["role"], "assistant");

  Json listed = testing::ok_value(store.list_chats(std::nullopt));
  ASSERT_EQ(listed.size(), 2u);
  // c2 was written last: newest first.
  EXPECT_EQ(listed[0]["chatId"], "c2");
  // c2 holds only an assistant message, so there is no user text to take a first line from.
  EXPECT_EQ(listed[0]["firstLine"], "");
  EXPECT_EQ(listed[0]["websiteId"], nullptr);
  EXPECT_EQ(listed[0]["messages"], 1);
  EXPECT_EQ(listed[1]["chatId"], "c1");
  // Cut at the line break: the stored text goes on with "for my post".
  EXPECT_EQ(listed[1]["firstLine"], "Write a title");
  EXPECT_EQ(listed[1]["messages"], 2);
  EXPECT_EQ(listed[1]["startedAt"], first["at"]);
  // Not strictly greater, because both messages may be written within the same tick of the clock.
  EXPECT_GE(listed[1]["updatedAt"].get<std::int64_t>(), first["at"].get<std::int64_t>());
  EXPECT_EQ(listed[1]["match"], nullptr);
}

TEST_F(StoreChats, TheFirstLineComesFromTheFirstUserMessage) {
  testing::store_message(store, "c", "assistant", "Welcome");
  testing::store_message(store, "c", "user", "First question\nmore");
  testing::store_message(store, "c", "user", "Second question");
  EXPECT_EQ(testing::ok_value(store.list_chats(std::nullopt))[0]["firstLine"], "First question");
}

TEST_F(StoreChats, AnUpdatedChatMovesToTheTop) {
  testing::store_message(store, "a", "user", "one");
  testing::store_message(store, "b", "user", "two");
  // Chat a was begun before b, so only this later write can put it first: the order follows the
  // last message, not the start of the chat.
  testing::store_message(store, "a", "assistant", "three");
  Json listed = testing::ok_value(store.list_chats(""));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["chatId"], "a");
}

TEST_F(StoreChats, ListsAtMostFiveHundredChats) {
  // Chats c0 to c500 make one more than the limit, and the one left out must be c0, the least
  // recently written. Writes this quick may share a timestamp, yet the order of writing is still
  // expected. The blank search text below counts as no search.
  for (int i = 0; i < 501; ++i) testing::store_message(store, "c" + std::to_string(i), "user", "x");
  Json listed = testing::ok_value(store.list_chats("  "));
  ASSERT_EQ(listed.size(), 500u);
  EXPECT_EQ(listed[0]["chatId"], "c500");
  EXPECT_EQ(listed[499]["chatId"], "c1");
}

TEST_F(StoreChats, RefusesARoleOtherThanUserOrAssistantAndStoresNothing) {
  // "User" shows that case matters, and the empty role that a missing value gets no default. The
  // refused role is quoted back as given.
  for (const char* role : {"system", "User", ""}) {
    Outcome o = store.store_chat_message("c", "/w", std::nullopt, role, "text");
    ASSERT_FALSE(o.ok()) << role;
    EXPECT_EQ(o.error(), std::string("invalid args `role` for command `store_chat_message`: "
                                     "expected \"user\" or \"assistant\", got \"") +
                             role + "\"");
  }
  // A refusal must not leave an empty chat c behind either.
  EXPECT_EQ(testing::ok_value(store.list_chats(std::nullopt)), Json::array());
}

TEST_F(StoreChats, AnUnknownChatIsNotInHistory) {
  // Both calls run before the first pass of the loop, while the list is being built. The export
  // has to find the chat missing before it creates its file, which the check after the loop
  // confirms.
  for (auto outcome : {store.get_chat("nope"), store.export_chat("nope", (dir.path() / "x.md"))}) {
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "This chat is not in History.");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "x.md"));
  // Deleting is the exception: a chat that is not there is already in the wanted state, so the
  // answer is success with null.
  EXPECT_EQ(testing::ok_value(store.delete_chat("nope")), nullptr);
}

TEST_F(StoreChats, DeleteRemovesTheChatAndItsSearchEntries) {
  testing::store_message(store, "gone", "user", "pineapple pizza");
  // Five characters without a space between them. The search for the last three, further down,
  // asks for a piece of this run rather than a whole word.
  testing::store_message(store, "gone", "assistant", "菠萝比萨饼");
  testing::store_message(store, "kept", "user", "pineapple juice");
  EXPECT_EQ(testing::ok_value(store.delete_chat("gone")), nullptr);

  EXPECT_FALSE(store.get_chat("gone").ok());
  Json found = testing::ok_value(store.list_chats("pineapple"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["chatId"], "kept");
  EXPECT_EQ(testing::ok_value(store.list_chats("比萨饼")), Json::array());
  EXPECT_EQ(testing::ok_value(store.list_chats("pizza")), Json::array());
  // The indexes agree with the messages they index.
  sqlite::Database db(file);
  // SQLite's full-text tables take commands as an insert into a column named like the table
  // itself. This one adds no row; the statement fails if the index is found malformed.
  for (const char* index : {"message_words", "message_trigrams"})
    db.exec(std::string("INSERT INTO ") + index + " (" + index + ") VALUES ('integrity-check')");
  // Asks the index directly. A search through list_chats could also come back empty because the
  // chat's row is gone, while stale words stayed in the index.
  EXPECT_EQ(db.query_integer("SELECT count(*) FROM message_words WHERE message_words MATCH 'pizza'"),
            0);
}

TEST_F(StoreChats, ExportWritesOneMarkdownFileInLocalTime) {
  // Three hours east of UTC, so a heading in UTC would show.
  testing::ScopedEnv tz("TZ", "<+03>-3");
  // Makes the C library read TZ again. In that variable the sign counts westward, so -3 means
  // three hours ahead of UTC.
  tzset();
  Json asked = testing::store_message(store, "c", "user", "How do I *rank*?\n\nTell me.");
  Json answered = testing::store_message(store, "c", "assistant", "# Steps\n1. Write");
  // Works out the expected heading without the time zone code being tested: `at` is in
  // milliseconds, so it is cut to seconds, moved three hours on and formatted as UTC. An `at` of 0
  // gives "1970-01-01 03:00".
  auto local = [](const Json& at) {
    std::time_t t = at.get<std::int64_t>() / 1000 + 3 * 3600;
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return std::string(text);
  };
  const fs::path out = dir.path() / "site-2026-12-16.md";
  EXPECT_EQ(testing::ok_value(store.export_chat("c", out.string())), nullptr);
  // Message text goes out as it is, with its own Markdown unescaped. One blank line stands between
  // parts, and the file ends with a single line break.
  EXPECT_EQ(testing::read_text(out), "## You \u2014 " + local(asked["at"]) +
                                         "\n\nHow do I *rank*?\n\nTell me.\n\n## Varno \u2014 " +
                                         local(answered["at"]) + "\n\n# Steps\n1. Write\n");
  EXPECT_EQ(testing::mode_of(out), 0600u);
}

TEST_F(StoreChats, ExportToAFolderThatIsNotThereAnswersTheSystemError) {
  testing::store_message(store, "c", "user", "hi");
  // The export does not create missing parent folders; the system's own error comes back.
  Outcome o = store.export_chat("c", (dir.path() / "missing" / "c.md").string());
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error(), "No such file or directory (os error 2)");
}

using StoreDrafts = StoreFixture;

TEST_F(StoreDrafts, KeepReplaceAndRemoveByKey) {
  // A key without a draft is no error: the answer is null.
  EXPECT_EQ(testing::ok_value(store.get_draft("composer:/work/a")), nullptr);
  EXPECT_EQ(testing::ok_value(store.save_draft("composer:/work/a", "half")), nullptr);
  EXPECT_EQ(testing::ok_value(store.save_draft("article:site/1", "# Title\nbody")), nullptr);
  EXPECT_EQ(testing::ok_value(store.save_draft("composer:/work/a", "half written 🎉")), nullptr);
  EXPECT_EQ(testing::ok_value(store.get_draft("composer:/work/a")), "half written 🎉");
  EXPECT_EQ(testing::ok_value(store.get_draft("article:site/1")), "# Title\nbody");
  // Saving an empty text is how a draft is removed; the other key must stay untouched.
  EXPECT_EQ(testing::ok_value(store.save_draft("composer:/work/a", "")), nullptr);
  EXPECT_EQ(testing::ok_value(store.get_draft("composer:/work/a")), nullptr);
  EXPECT_EQ(testing::ok_value(store.get_draft("article:site/1")), "# Title\nbody");
}

TEST_F(StoreDrafts, ListedByKeyPrefixOnly) {
  // Keys holding LIKE's pattern characters, and one that only shares a shorter prefix.
  for (const char* key : {"article:w_1/a", "article:w%/b", "article:w1/c", "article:w_10/d",
                          "composer:/p"})
    ASSERT_TRUE(store.save_draft(key, "text").ok());
  // "article:w_10/d" agrees up to the 1 but has 0 where the prefix has a slash, so it stays out.
  EXPECT_EQ(testing::ok_value(store.list_drafts("article:w_1/")), Json({"article:w_1/a"}));
  // Taken as a LIKE pattern, this prefix would match all four article keys, since % stands for any
  // run of characters. Taken literally it matches one.
  EXPECT_EQ(testing::ok_value(store.list_drafts("article:w%/")), Json({"article:w%/b"}));
  // Sorted by byte value: % comes before 1, which comes before _, and the slash in "w_1/a" comes
  // before the 0 in "w_10/d".
  EXPECT_EQ(testing::ok_value(store.list_drafts("article:")),
            Json({"article:w%/b", "article:w1/c", "article:w_1/a", "article:w_10/d"}));
  EXPECT_EQ(testing::ok_value(store.list_drafts("none:")), Json::array());
  ASSERT_TRUE(store.save_draft("article:w_1/a", "").ok());
  EXPECT_EQ(testing::ok_value(store.list_drafts("article:w_1/")), Json::array());
}

TEST_F(StoreDrafts, OutliveTheStoreObject) {
  EXPECT_TRUE(store.save_draft("k", "kept").ok());
  // The fixture's store is still open, so this second one can only know the draft from the file.
  Store again(file);
  EXPECT_EQ(testing::ok_value(again.get_draft("k")), "kept");
}

}  // namespace
}  // namespace varno

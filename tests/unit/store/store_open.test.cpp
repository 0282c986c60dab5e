// Where the store lives, with what modes, and what opening does with the file it finds: an
// empty one, one of an earlier schema, a damaged one, one of a newer program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <regex>

#include "store/schema.hpp"
#include "store/sqlite_handle.hpp"
#include "store/store.hpp"
#include "store/store_file.hpp"
#include "tests/unit/store/store_test_support.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

struct LocationCase {
  const char* label;
  std::optional<const char*> data_home;  // XDG_DATA_HOME; "@" stands for an absolute folder
  const char* expected;                  // below HOME, or below the absolute folder for "@"
};

// An empty or relative value is treated like an unset one and falls back to the folder below HOME;
// only an absolute path is followed.
const LocationCase kLocations[] = {
    {"unset", std::nullopt, ".local/share/varno/varno.sqlite3"},
    {"empty", "", ".local/share/varno/varno.sqlite3"},
    {"relative", "relative/data", ".local/share/varno/varno.sqlite3"},
    {"absolute", "@", "varno/varno.sqlite3"},
};

// The data folder is read from the environment where the host is put together.
TEST(StoreOpen, LivesInTheDataFolder) {
  for (const auto& c : kLocations) {
    testing::ProgramHome home;
    testing::TempDir elsewhere;
    std::optional<testing::ScopedEnv> env;
    if (c.data_home)
      env.emplace("XDG_DATA_HOME",
                  std::string(*c.data_home) == "@" ? elsewhere.path().string() : *c.data_home);
    else
      unsetenv("XDG_DATA_HOME");
    const fs::path base = c.data_home && std::string(*c.data_home) == "@" ? elsewhere.path()
                                                                           : home.path();
    // The environment must be complete before this call, since the places are taken from it here.
    const fs::path file = store_file(places_from_environment());
    EXPECT_EQ(file, base / c.expected) << c.label;
    Store store(file);
    // Writing first makes the check below hold whether the file appears on opening or on the first
    // write.
    testing::store_message(store, "c", "user", "hello");
    EXPECT_TRUE(fs::exists(base / c.expected)) << c.label;
  }
}

TEST(StoreOpen, FolderAndFilesAreTheUsersAloneWhateverTheUmask) {
  // A umask can only take permission bits away. SQLite by itself creates files as 0644, which
  // masks 0 and 022 would let through, so those two show that the store narrows the mode itself;
  // 077 shows that the owner's bits survive.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "data" / "varno" / "varno.sqlite3";
    mode_t old = umask(mask);
    {
      Store store(file);
      testing::store_message(store, "c", "user", "hello");
      EXPECT_EQ(testing::mode_of(file.parent_path()), 0700u) << "umask " << mask;
      // The -wal and -shm files are there only while the database is in use: SQLite removes them
      // when the last connection closes. They have to be checked inside this block.
      for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(testing::mode_of(file.string() + suffix), 0600u) << "umask " << mask << suffix;
    }
    // The umask belongs to the whole process, so it must be put back for the tests that follow.
    // The checks above are EXPECTs, which do not leave the function when they fail.
    umask(old);
  }
}

// Reads the number through a connection of its own, so it reports what the file holds and not what
// an open Store believes. SQLite gives 0 for a file where it was never set.
std::int64_t user_version(const fs::path& file) {
  sqlite::Database db(file);
  return db.query_integer("PRAGMA user_version");
}

TEST(StoreOpen, MigratesAnEmptyFileToTheCurrentSchema) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "varno.sqlite3";
  // SQLite accepts a file of zero bytes as an empty database, so this is a start from version 0
  // and not a damaged file.
  testing::write_text(file, "");
  Store store(file);
  EXPECT_EQ(testing::ok_value(store.list_chats(std::nullopt)), Json::array());
  EXPECT_TRUE(store.remember("websites", "[1]").ok());
  EXPECT_EQ(user_version(file), current_schema_version());
  // Pinned on purpose as a plain number: adding a schema step means changing it here and at the
  // end of the next test.
  EXPECT_EQ(current_schema_version(), 2);
}

// A file made by the first schema's own step, holding a chat and a draft, as a program of
// that version left it.
TEST(StoreOpen, MigratesAVersionOneFileKeepingWhatItHolds) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "varno.sqlite3";
  {
    // Stops at version 1, and the block closes this connection before the Store opens the file.
    sqlite::Database v1(file);
    migrate(v1, 1);
    // The inserts into chats and drafts name no columns, so their values go in by position and
    // must fit the tables as version 1 made them.
    v1.exec(
        "INSERT INTO chats VALUES ('old', '/work/old', 'site-1', 'Bonjour', 1000, 2000, 2);"
        "INSERT INTO messages (chat_id, role, text, at) VALUES"
        " ('old', 'user', 'Bonjour café', 1000), ('old', 'assistant', 'Salut', 2000);"
        "INSERT INTO drafts VALUES ('composer:/work/old', 'half written', 1500);");
  }
  ASSERT_EQ(user_version(file), 1);

  Store store(file);
  EXPECT_EQ(testing::texts_of(store, "old"), (std::vector<std::string>{"Bonjour café", "Salut"}));
  // Searching without the accent must find "café", in a message that was stored before the
  // migration.
  Json found = testing::ok_value(store.list_chats("cafe"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["websiteId"], "site-1");
  EXPECT_EQ(testing::ok_value(store.get_draft("composer:/work/old")), "half written");
  // Nothing has been remembered in this file yet, so there is no value to recall.
  EXPECT_FALSE(store.recall("websites"));
  ASSERT_TRUE(store.remember("websites", R"([{"id":"site-1"}])").ok());
  auto recalled = store.recall("websites");
  ASSERT_TRUE(recalled);
  EXPECT_EQ(recalled->json, R"([{"id":"site-1"}])");
  EXPECT_GT(recalled->seen_at, 0);
  EXPECT_EQ(user_version(file), 2);
}

TEST(StoreOpen, RefusesAFileOfANewerSchemaAndLeavesItAlone) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "varno.sqlite3";
  {
    sqlite::Database newer(file);
    newer.exec("PRAGMA user_version = 99");
  }
  Store store(file);
  Outcome listed = store.list_chats(std::nullopt);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(),
            "Could not open History: it was written by a newer version of Varno (schema 99)");
  // Being too new is not damage: the version must stay at 99, and the loop below makes sure the
  // file was not set aside under a "corrupt" name.
  EXPECT_EQ(user_version(file), 99);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

// A store file with a chat in it, closed (so its log is folded into the file).
void make_store_with_a_chat(const fs::path& file) {
  // Fifty messages make the file larger than 4096 bytes; the damage that starts there would
  // otherwise change nothing.
  Store store(file);
  for (int i = 0; i < 50; ++i)
    testing::store_message(store, "c", "user", "message number " + std::to_string(i));
}

// Each `damage` creates the file itself and must leave no connection open on it, because the test
// reads the bytes straight afterwards.
struct DamageCase {
  const char* label;
  void (*damage)(const fs::path& file);
};

const DamageCase kDamages[] = {
    {"not_a_database",
     [](const fs::path& file) { testing::write_text(file, std::string(4096, 'x')); }},
    {"pages_overwritten",
     [](const fs::path& file) {
       make_store_with_a_chat(file);
       // SQLite's header sits at the start of the file and is kept, so the file still looks like a
       // database and the damage lies deeper. The byte written depends on its position: 0x5A at
       // 4096, 0x5B at 4097.
       std::string bytes = testing::read_text(file);
       // Keep the header and the first page; scribble over every other one.
       for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5A ^ i);
       testing::write_text(file, bytes);
     }},
};

TEST(StoreOpen, SetsADamagedFileAsideAndStartsAfresh) {
  for (const auto& c : kDamages) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "varno.sqlite3";
    c.damage(file);
    // Has to be read before the Store is made, since opening moves the file away.
    const std::string damaged_bytes = testing::read_text(file);

    Store store(file);
    Json notice = testing::ok_value(store.take_notice());
    ASSERT_TRUE(notice.is_string()) << c.label;
    std::smatch m;
    // The match results point into this string, and m[1] is used further down, so it must be a
    // named variable that outlives them.
    const std::string text = notice.get<std::string>();
    ASSERT_TRUE(std::regex_match(
        text, m,
        std::regex("History was damaged and set aside as (varno\\.sqlite3\\.corrupt-"
                   "\\d{8}T\\d{6}Z)\\. A new one was started\\.")))
        << c.label << ": " << text;
    // What was set aside must be the damaged file byte for byte, so that opening it has altered
    // nothing.
    EXPECT_EQ(testing::read_text(dir.path() / m[1].str()), damaged_bytes) << c.label;
    EXPECT_EQ(testing::ok_value(store.take_notice()), nullptr) << c.label << ": told twice";
    EXPECT_EQ(testing::ok_value(store.list_chats(std::nullopt)), Json::array()) << c.label;
    testing::store_message(store, "fresh", "user", "works again");
    EXPECT_EQ(testing::integrity_of(file), "ok") << c.label;
  }
}

TEST(StoreOpen, AWholeFileGivesNoNotice) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "varno.sqlite3";
  make_store_with_a_chat(file);
  Store store(file);
  // The counterpart of the damage cases: the same kind of file, left intact, is neither reported
  // nor replaced.
  EXPECT_EQ(testing::ok_value(store.take_notice()), nullptr);
  EXPECT_EQ(testing::texts_of(store, "c").size(), 50u);
}

TEST(StoreOpen, SetAsideNameIsTheUtcTime) {
  // 2026-12-16 10:15:00 UTC
  auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1797416100));
  // The folder is dropped from the answer, and the time is given to the second, in the form the
  // pattern for the notice above expects.
  EXPECT_EQ(set_aside_name("/x/varno.sqlite3", when), "varno.sqlite3.corrupt-20261216T101500Z");
}

}  // namespace
}  // namespace varno

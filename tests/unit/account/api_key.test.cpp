/*
 * Checks reading and saving of the API key against real files in a temporary home, from the exact
 * bytes on disk to the key that comes back. Tables of cases drive the parsing rules, the save and
 * read-back, and the removal of leftover temporary files. Single tests cover unreadable paths,
 * replaced files and failing saves. The last one runs saves and reads in parallel threads to show
 * that a reader meets only whole files.
 */
#include "account/api_key.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

const std::string kNoConfig(kNoConfigError);
const std::string kNotFound(kKeyNotFoundError);

// A lookup's key, or nothing when it failed.
std::optional<std::string> key_of(const Result<std::string>& got) {
  if (!got) return std::nullopt;
  return *got;
}

// A lookup's error text, or "" when it found a key.
std::string error_of(const Result<std::string>& got) { return got ? "" : got.error(); }

struct KeyFileCase {
  // Becomes part of the test's name, so within a table it must be unique and hold only ASCII
  // letters, digits and underscores.
  const char* label;
  std::string file;
  std::optional<std::string> key;  // expected key, or nothing with `error`
  std::string error = {};
};

class KeyFileReading : public ::testing::TestWithParam<KeyFileCase> {};

TEST_P(KeyFileReading, YieldsTheFirstNonEmptyValueOrTheRightError) {
  const auto& c = GetParam();
  TempHome home;
  testing::write_text(home.path() / ".varno/config", c.file);
  Result<std::string> got = get_api_key(home.places());
  EXPECT_EQ(key_of(got), c.key);
  EXPECT_EQ(error_of(got), c.key ? "" : c.error);
}

// The rows show the order of the steps: the seven bytes `api_key` go, then blanks and one run of
// '=', then white space and quotes at the ends. So `api_key_2 = "sk-2"` leaves `_2 = "sk-2"`,
// which starts with neither blank nor '=' and loses only its last quote. An empty value makes the
// reader go on to the next line. Bytes that are not UTF-8 give the no-config error even after a
// good key line.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeyFileReading,
    ::testing::Values(
        KeyFileCase{"as_saved", "api_key = \"sk-1\"\n", "sk-1"},
        KeyFileCase{"equals_without_blanks", "api_key=sk-1\n", "sk-1"},
        KeyFileCase{"several_equals_with_blanks", "api_key  ===  sk-1\n", "sk-1"},
        // Only the one leading run of '=' goes; a second run after a blank stays.
        KeyFileCase{"split_equals_runs", "api_key = = sk-1\n", "= sk-1"},
        KeyFileCase{"several_equals_without_blanks", "api_key==sk-1", "sk-1"},
        KeyFileCase{"blanks_without_equals", "api_key \t sk-1\n", "sk-1"},
        KeyFileCase{"many_quotes_at_each_end", "api_key = \"\"\"sk-1\"\"\n", "sk-1"},
        KeyFileCase{"quote_inside_stays", "api_key = \"a\"b\"\n", "a\"b"},
        KeyFileCase{"white_space_inside_quotes_stays", "api_key = \" a b \"\n", " a b "},
        KeyFileCase{"remark_after_value_stays", "api_key = \"sk-1\" # mine\n", "sk-1\" # mine"},
        KeyFileCase{"equals_after_quote_stays", "api_key = \"=sk\"\n", "=sk"},
        KeyFileCase{"crlf_line_ends", "name = x\r\napi_key = \"sk-1\"\r\n", "sk-1"},
        KeyFileCase{"no_final_line_feed", "x\napi_key = sk-1", "sk-1"},
        // U+3000, U+00A0, U+2003, U+0085, U+205F, U+2028 are White_Space and go.
        KeyFileCase{
            "unicode_white_space_trimmed",
            "api_key\xE3\x80\x80=\xC2\xA0\xE2\x80\x83\"sk-1\"\xC2\x85\xE2\x81\x9F\xE2\x80\xA8\n",
            "sk-1"},
        // U+200B and U+180E look blank but are not White_Space: they stay.
        KeyFileCase{"zero_width_space_stays", "api_key = \xE2\x80\x8Bsk\xE1\xA0\x8E\n",
                    "\xE2\x80\x8Bsk\xE1\xA0\x8E"},
        KeyFileCase{"leading_blank_not_recognised", " api_key = \"sk-1\"\n", std::nullopt,
                    kNotFound},
        KeyFileCase{"capitals_not_recognised", "API_KEY = \"sk-1\"\nApi_key = x\n", std::nullopt,
                    kNotFound},
        KeyFileCase{"longer_name_matches_on_seven_bytes", "api_key_2 = \"sk-2\"\n", "_2 = \"sk-2"},
        KeyFileCase{"empty_first_key_then_second", "api_key = \"\"\napi_key = \"sk-2\"\n", "sk-2"},
        KeyFileCase{"first_non_empty_wins", "api_key = one\napi_key = two\n", "one"},
        KeyFileCase{"only_quotes_and_equals", "api_key = \"\"\"\n", std::nullopt, kNotFound},
        KeyFileCase{"short_line", "api_ke\napi_key\n", std::nullopt, kNotFound},
        KeyFileCase{"empty_file", "", std::nullopt, kNotFound},
        KeyFileCase{"invalid_byte_after_key_line", "api_key = \"sk-1\"\n\xFF\n", std::nullopt,
                    kNoConfig},
        KeyFileCase{"encoded_surrogate", "api_key = sk-1 \xED\xA0\x80\n", std::nullopt, kNoConfig},
        KeyFileCase{"overlong_encoding", "api_key = sk-1 \xC0\xAF\n", std::nullopt, kNoConfig},
        KeyFileCase{"truncated_sequence_at_end", "api_key = sk-1\n\xE2\x82", std::nullopt,
                    kNoConfig}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ApiKeyReading, FailsWithNoConfigWhenTheFileCannotBeRead) {
  TempHome home;
  EXPECT_EQ(error_of(get_api_key(home.places())), kNoConfig);  // no folder
  fs::create_directories(home.path() / ".varno/config");
  Result<std::string> got = get_api_key(home.places());  // a folder in place of the file
  EXPECT_FALSE(got);
  EXPECT_EQ(error_of(got), kNoConfig);
}

struct SaveCase {
  const char* label;
  std::string key;
  std::optional<std::string> read_back;
};

class KeySaving : public ::testing::TestWithParam<SaveCase> {};

TEST_P(KeySaving, WritesOneLineOfThirteenPlusNBytesOwnerOnly) {
  const auto& c = GetParam();
  TempHome home;
  ASSERT_TRUE(save_api_key(home.places(), c.key).ok());
  fs::path config = home.path() / ".varno/config";
  EXPECT_EQ(testing::read_text(config), "api_key = \"" + c.key + "\"\n");
  // The 13 are `api_key = "` with 11 bytes, the closing quote and the line feed. The count is in
  // bytes, not characters: the non-ASCII key has 5 characters but 8 bytes, so its file has 21.
  EXPECT_EQ(fs::file_size(config), c.key.size() + 13);
  EXPECT_EQ(testing::mode_of(config), 0600u);
  EXPECT_EQ(key_of(get_api_key(home.places())), c.read_back);
}

// Keys are written without escaping, which the last two rows make visible. `abc\ndef` becomes the
// lines `api_key = "abc` and `def"`, of which only the first is a key line, so `abc` comes back.
// `"q"` is stored as `""q""`, and the reader strips all quotes at both ends.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySaving,
    ::testing::Values(SaveCase{"plain", "sk-live-0123456789", "sk-live-0123456789"},
                      SaveCase{"empty_signs_out", "", std::nullopt},
                      SaveCase{"blanks_inside", " a b ", " a b "},
                      SaveCase{"non_ascii", "cl\xC3\xA9-\xE2\x82\xAC", "cl\xC3\xA9-\xE2\x82\xAC"},
                      SaveCase{"line_feed_reads_back_first_part", "abc\ndef", "abc"},
                      SaveCase{"surrounding_quotes_are_lost", "\"q\"", "q"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ApiKeySaving, ReplacesAWiderFileWithOtherLines) {
  TempHome home;
  fs::path config = home.path() / ".varno/config";
  testing::write_text(config, "api_key = \"old\"\nother = 1\n");
  // Wider than a saved file may be: the save must narrow the mode and not take it over from the
  // file it replaces.
  fs::permissions(config, fs::perms(0644));
  ASSERT_TRUE(save_api_key(home.places(), "new").ok());
  EXPECT_EQ(testing::read_text(config), "api_key = \"new\"\n");
  EXPECT_EQ(testing::mode_of(config), 0600u);
}

TEST(ApiKeySaving, ReportsFileSystemErrorsWithoutTheKeyAndLeavesNoTemporaryFile) {
  const std::string key = "sk-secret-value";
  {
    TempHome home;
    testing::write_text(home.path() / ".varno", "a file where the folder belongs");
    Outcome o = save_api_key(home.places(), key);
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error(), "File exists (os error 17)");
  }
  {
    TempHome home;
    // Renaming the temporary file over a folder fails with EISDIR. This failure comes late enough
    // to leave that file behind, so the listing below must show `config` alone.
    fs::create_directories(home.path() / ".varno/config");
    Outcome o = save_api_key(home.places(), key);
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error(), "Is a directory (os error 21)");
    EXPECT_EQ(o.error().find(key), std::string::npos);
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(home.path() / ".varno")) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>{home.path() / ".varno/config"});
  }
}

// Temporary files of saves that were killed before their rename hold whole keys: every save
// removes them, signing out included. Its own pattern (`.config.varno-tmp-` and six letters
// or digits) goes whatever the file holds; the pattern of earlier versions (`.config.` and
// six) only when the file is what such a save left: a regular file, 0600, one api_key line,
// over a minute old. Anything else stays, a person's `.config.backup` above all.
struct LeftoverCase {
  const char* label;
  std::string name;
  bool removed;
  // The defaults together meet every condition for removal under the old pattern, so a row that
  // expects its entry to stay differs from them in name, kind or one of these values, and that is
  // what saves it.
  std::string content = "api_key = \"k\"\n";
  unsigned mode = 0600;
  int age_seconds = 120;
  enum { File, LinkToFile, Folder } kind = File;
};

class KeySaveCleanUp : public ::testing::TestWithParam<LeftoverCase> {};

void plant(const fs::path& folder, const LeftoverCase& c) {
  const fs::path path = folder / c.name;
  // The test plants twice, so an entry kept by the first save has to go. remove() takes a link
  // itself and not its target, and the planted folder is empty, so it can be removed too.
  fs::remove(path);
  if (c.kind == LeftoverCase::Folder) {
    fs::create_directories(path);
    return;
  }
  // For a link, the target gets the qualifying content, mode and age, so that being a link is the
  // only reason left to keep it.
  const fs::path file = c.kind == LeftoverCase::LinkToFile ? folder / "elsewhere" : path;
  testing::write_text(file, c.content);
  fs::permissions(file, fs::perms(c.mode));
  // Set after the write, which would otherwise reset the time to now.
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(c.age_seconds));
  if (c.kind == LeftoverCase::LinkToFile) fs::create_symlink("elsewhere", path);
}

TEST_P(KeySaveCleanUp, RemovesWhatKilledSavesLeftAndNothingElse) {
  const LeftoverCase& c = GetParam();
  TempHome home;
  const fs::path folder = home.path() / ".varno";
  // One save with a key and one that signs out, since both have to clean up.
  for (const char* key : {"new", ""}) {
    plant(folder, c);
    ASSERT_TRUE(save_api_key(home.places(), key).ok());
    // symlink_status looks at the link itself; following it would take a link with a missing
    // target for a removed one.
    EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removed)
        << "saving \"" << key << '"';
    EXPECT_EQ(testing::read_text(folder / "config"), api_key_file_text(key));
    if (!c.removed && c.kind == LeftoverCase::File) {
      EXPECT_EQ(testing::read_text(folder / c.name), c.content);
    }
  }
}

// `backup` happens to be six letters, so `.config.backup` fits the old pattern by name and only
// content, mode or age keeps it. In the accented name, `AbC1` and a two-byte character make six
// bytes, yet not six ASCII letters or digits. The row cut short has the form of a save killed in
// mid-write, with no closing quote or line feed.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, KeySaveCleanUp,
    ::testing::Values(
        LeftoverCase{"own_pattern", ".config.varno-tmp-AbC123", true},
        LeftoverCase{"own_pattern_whatever_it_holds", ".config.varno-tmp-000000", true, "x", 0644,
                     0},
        LeftoverCase{"old_pattern_left_by_a_killed_save", ".config.AbC123", true},
        LeftoverCase{"old_pattern_cut_short", ".config.zzzzzz", true, "api_key = \"k"},
        // A person's copy of the settings file, as cp makes it: mode by umask, made now.
        LeftoverCase{"backup_as_copied", ".config.backup", false, "api_key = \"k\"\n", 0644, 0},
        LeftoverCase{"backup_owner_only_but_new", ".config.backup", false, "api_key = \"k\"\n",
                     0600, 0},
        LeftoverCase{"backup_under_a_minute_old", ".config.backup", false, "api_key = \"k\"\n",
                     0600, 50},
        LeftoverCase{"backup_readable_by_others", ".config.backup", false, "api_key = \"k\"\n",
                     0640},
        LeftoverCase{"backup_with_more_lines", ".config.backup", false,
                     "api_key = \"k\"\nother = 1\n"},
        LeftoverCase{"backup_without_a_key", ".config.backup", false, "other = 1\n"},
        LeftoverCase{"backup_empty", ".config.backup", false, ""},
        LeftoverCase{"backup_not_utf8", ".config.backup", false, "api_key = \"\xFF\"\n"},
        LeftoverCase{"link", ".config.AbC123", false, "api_key = \"k\"\n", 0600, 120,
                     LeftoverCase::LinkToFile},
        LeftoverCase{"folder", ".config.Folder", false, "", 0600, 120, LeftoverCase::Folder},
        LeftoverCase{"five_characters", ".config.AbC12", false},
        LeftoverCase{"seven_characters", ".config.AbC1234", false},
        LeftoverCase{"not_a_letter_or_digit", ".config.AbC12-", false},
        LeftoverCase{"not_ascii", ".config.AbC1\xC3\xA9", false},
        LeftoverCase{"no_leading_dot", "config.AbC123", false},
        LeftoverCase{"more_after", ".config.AbC123.bak", false},
        LeftoverCase{"another_file", ".brand.yml.AbC123", false},
        LeftoverCase{"own_pattern_five_characters", ".config.varno-tmp-AbC12", false}),
    [](const auto& info) { return std::string(info.param.label); });

// What the atomic save guarantees: every read that overlaps saves sees one complete saved
// content (so always a key, never the "not found" of a truncated file), the final file is
// one of them with mode 0600, and no temporary file is left behind.
TEST(ApiKeySaving, ConcurrentReadersSeeOnlyCompleteContents) {
  TempHome home;
  const std::string short_key = "short";
  // The two files differ much in length, 18 and 3013 bytes, so a truncated or mixed content
  // matches neither.
  const std::string long_key(3000, 'k');
  // Saved before the threads start, so a reader cannot meet a missing file and count it as bad.
  ASSERT_TRUE(save_api_key(home.places(), short_key).ok());
  fs::path config = home.path() / ".varno/config";

  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0}, reads{0};
  auto writer = [&](const std::string& key) {
    // A failed save counts as a bad read too, so the final zero also covers two writers getting in
    // each other's way.
    for (int i = 0; i < 60; ++i)
      if (!save_api_key(home.places(), key).ok()) ++bad_reads;
  };
  auto reader = [&] {
    while (!done) {
      // These are two separate reads and a save may fall between them, so each is judged on its
      // own and they are not compared with each other.
      std::optional<std::string> got = key_of(get_api_key(home.places()));
      std::string raw = testing::read_text(config);
      bool complete =
          raw == "api_key = \"" + short_key + "\"\n" || raw == "api_key = \"" + long_key + "\"\n";
      if (!(got == short_key || got == long_key) || !complete) ++bad_reads;
      ++reads;
    }
  };
  std::thread r1(reader), r2(reader);
  std::thread w1(writer, short_key), w2(writer, long_key);
  w1.join();
  w2.join();
  // Set only after both writers are joined, so the readers keep reading until all 120 saves are
  // done.
  done = true;
  r1.join();
  r2.join();

  EXPECT_EQ(bad_reads, 0);
  // Without a single read, zero bad ones would prove little.
  EXPECT_GT(reads, 0);
  EXPECT_TRUE(key_of(get_api_key(home.places())) == short_key ||
              key_of(get_api_key(home.places())) == long_key);
  EXPECT_EQ(testing::mode_of(config), 0600u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home.path() / ".varno")) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace varno

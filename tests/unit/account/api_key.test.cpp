#include "account/api_key.hpp"

#include <gtest/gtest.h>

#include <atomic>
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

struct KeyFileCase {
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
  ApiKeyLookup got = get_api_key();
  EXPECT_EQ(got.key, c.key);
  EXPECT_EQ(got.error, c.key ? "" : c.error);
}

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
  EXPECT_EQ(get_api_key().error, kNoConfig);  // no folder
  fs::create_directories(home.path() / ".varno/config");
  ApiKeyLookup got = get_api_key();  // a folder in place of the file
  EXPECT_FALSE(got.key);
  EXPECT_EQ(got.error, kNoConfig);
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
  ASSERT_TRUE(save_api_key(c.key).ok());
  fs::path config = home.path() / ".varno/config";
  EXPECT_EQ(testing::read_text(config), "api_key = \"" + c.key + "\"\n");
  EXPECT_EQ(fs::file_size(config), c.key.size() + 13);
  EXPECT_EQ(testing::mode_of(config), 0600u);
  EXPECT_EQ(get_api_key().key, c.read_back);
}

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
  fs::permissions(config, fs::perms(0644));
  ASSERT_TRUE(save_api_key("new").ok());
  EXPECT_EQ(testing::read_text(config), "api_key = \"new\"\n");
  EXPECT_EQ(testing::mode_of(config), 0600u);
}

TEST(ApiKeySaving, ReportsFileSystemErrorsWithoutTheKeyAndLeavesNoTemporaryFile) {
  const std::string key = "sk-secret-value";
  {
    TempHome home;
    testing::write_text(home.path() / ".varno", "a file where the folder belongs");
    Outcome o = save_api_key(key);
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error(), "File exists (os error 17)");
  }
  {
    TempHome home;
    fs::create_directories(home.path() / ".varno/config");
    Outcome o = save_api_key(key);
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error(), "Is a directory (os error 21)");
    EXPECT_EQ(o.error().find(key), std::string::npos);
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(home.path() / ".varno")) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>{home.path() / ".varno/config"});
  }
}

// Temporary files of saves that were killed before their rename hold whole keys: every
// save removes them, signing out included, and nothing else.
TEST(ApiKeySaving, RemovesTemporaryFilesOfKilledSavesAndNothingElse) {
  TempHome home;
  const fs::path folder = home.path() / ".varno";
  const std::set<std::string> leftovers = {".config.AbC123", ".config.000000", ".config.zzzzzz"};
  const std::set<std::string> others = {
      ".config.AbC12",   ".config.AbC1234", ".config.AbC12-", ".config.AbC1\xC3\xA9",
      "config.AbC123",   "x.config.AbC123", ".config.AbC123.bak",
      ".brand.yml.AbC123", "brand.yml"};
  for (const std::set<std::string>* names : {&leftovers, &others})
    for (const std::string& name : *names) testing::write_text(folder / name, "api_key = \"k\"\n");
  fs::create_directories(folder / ".config.Folder");  // not a file a save leaves

  for (const char* key : {"new", ""}) {
    ASSERT_TRUE(save_api_key(key).ok());
    std::set<std::string> present;
    for (const auto& e : fs::directory_iterator(folder)) present.insert(e.path().filename().string());
    std::set<std::string> expected = others;
    expected.insert({"config", ".config.Folder"});
    EXPECT_EQ(present, expected) << "saving \"" << key << '"';
    testing::write_text(folder / ".config.Again1", "api_key = \"k\"\n");
  }
}

// What the atomic save guarantees: every read that overlaps saves sees one complete saved
// content (so always a key, never the "not found" of a truncated file), the final file is
// one of them with mode 0600, and no temporary file is left behind.
TEST(ApiKeySaving, ConcurrentReadersSeeOnlyCompleteContents) {
  TempHome home;
  const std::string short_key = "short";
  const std::string long_key(3000, 'k');
  ASSERT_TRUE(save_api_key(short_key).ok());
  fs::path config = home.path() / ".varno/config";

  std::atomic<bool> done{false};
  std::atomic<int> bad_reads{0}, reads{0};
  auto writer = [&](const std::string& key) {
    for (int i = 0; i < 60; ++i)
      if (!save_api_key(key).ok()) ++bad_reads;
  };
  auto reader = [&] {
    while (!done) {
      ApiKeyLookup got = get_api_key();
      std::string raw = testing::read_text(config);
      bool complete =
          raw == "api_key = \"" + short_key + "\"\n" || raw == "api_key = \"" + long_key + "\"\n";
      if (!(got.key == short_key || got.key == long_key) || !complete) ++bad_reads;
      ++reads;
    }
  };
  std::thread r1(reader), r2(reader);
  std::thread w1(writer, short_key), w2(writer, long_key);
  w1.join();
  w2.join();
  done = true;
  r1.join();
  r2.join();

  EXPECT_EQ(bad_reads, 0);
  EXPECT_GT(reads, 0);
  EXPECT_TRUE(get_api_key().key == short_key || get_api_key().key == long_key);
  EXPECT_EQ(testing::mode_of(config), 0600u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home.path() / ".varno")) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace varno

// A save that cannot be completed, on a full disk or past the file size limit, answers the
// system's error and leaves the old file whole, with nothing else behind; the process that
// tried it lives on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "account/api_key.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/small_disk.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "workspace/claude_files.hpp"
#include "workspace/skills.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

struct SaveCase {
  const char* label;
  const char* file;  // in the home folder
  std::function<Outcome(const Places&, const std::string&)> save;
  std::function<std::string(const std::string&)> file_text;  // of a saved content
  const char* command;                                       // the same save in varno-bridge
  std::function<Json(const std::string&)> args;              // its arguments for a content
};

std::string as_is(const std::string& content) { return content; }

const SaveCase kSaves[] = {
    {"instructions", ".claude/CLAUDE.md", save_claude_md, as_is, "save_claude_md",
     [](const std::string& c) {
       return Json{{"content", c}};
     }},
    {"skill", ".varno/skills/notes.md",
     [](const Places& places, const std::string& c) {
       return save_custom_skill(places, "notes", c);
     },
     as_is, "save_custom_skill",
     [](const std::string& c) {
       return Json{{"name", "notes"}, {"content", c}};
     }},
    {"api_key", ".varno/config", save_api_key, api_key_file_text, "save_api_key",
     [](const std::string& c) {
       return Json{{"key", c}};
     }},
};

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class FailedSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(FailedSave, OnAFullDiskKeepsTheOldFile) {
  const SaveCase& c = GetParam();
  testing::TempHome home;
  testing::SmallDisk disk(home.path());
  if (disk.error()) GTEST_SKIP() << "no tmpfs to fill: mounting one failed with " << *disk.error();
  const fs::path file = home.path() / c.file;
  ASSERT_TRUE(c.save(home.places(), "old").ok());

  Outcome full = c.save(home.places(), std::string(256 * 1024, 'x'));
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "No space left on device (os error 28)");
  EXPECT_EQ(testing::read_text(file), c.file_text("old"));
  EXPECT_EQ(names_in(file.parent_path()), std::set<std::string>{file.filename().string()});
  // The failed save gave its space back.
  ASSERT_TRUE(c.save(home.places(), "new").ok());
  EXPECT_EQ(testing::read_text(file), c.file_text("new"));
}

// Through varno-bridge started under `ulimit -f` (4 KiB in 512-byte blocks): without
// SIGXFSZ ignored, the first write past the limit would end it.
TEST_P(FailedSave, PastTheFileSizeLimitAnswersTheErrorAndTheBridgeLivesOn) {
  const SaveCase& c = GetParam();
  testing::ProgramHome home;
  const fs::path file = home.path() / c.file;
  ASSERT_TRUE(c.save(home.places(), "old").ok());

  const Json request = {
      {"id", 1}, {"cmd", c.command}, {"args", c.args(std::string(64 * 1024, 'x'))}};
  auto result = testing::run_process(
      {"sh", "-c", "ulimit -f 8 && exec \"$0\" --stdio", VARNO_BRIDGE_BIN}, request.dump() + "\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(Json::parse(line), Json({{"id", 1}, {"err", "File too large (os error 27)"}}));
  EXPECT_EQ(testing::read_text(file), c.file_text("old"));
  EXPECT_EQ(names_in(file.parent_path()), std::set<std::string>{file.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Files, FailedSave, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varno

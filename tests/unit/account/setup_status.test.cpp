/*
 * Checks how the claude and varno programs are looked up, and how those lookups combine with the
 * saved key and the brand file into the setup answer. Each test builds a temporary HOME, puts
 * files, folders or links at the probed paths with make, and compares the result. The claude
 * lookup tries fixed paths first and runs which only when none exists, so a WhichStub, or a PATH
 * with nothing on it, controls that last step. Tests that need the fixed paths to be absent are
 * skipped on machines where one exists outside HOME.
 */
#include "account/setup_status.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "account/api_key.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TempHome;

// The two fixed candidates outside HOME cannot be arranged by a test; the cases below that
// need none of the four to exist are skipped when this machine has one.
bool system_claude_present() {
  // With an error_code, exists reports a failed check as false instead of throwing, so an
  // unreadable path counts as absent.
  std::error_code ec;
  return fs::exists("/usr/local/bin/claude", ec) || fs::exists("/opt/homebrew/bin/claude", ec);
}

// A `which` stub first on PATH that records its arguments and answers as told.
class WhichStub {
 public:
  WhichStub(const std::string& output, int status) : path_(bin_.path()) {
    // For output "/opt/x/claude\n" and status 0 the script appends its arguments to the calls
    // file, prints the path and exits 0. The output goes to printf as an argument of '%s', so
    // percent signs and backslashes stay literal, but a single quote in it would end the quoting
    // and break the script.
    testing::write_script(bin_.path() / "which", "echo \"$@\" >> '" + calls().string() +
                                                     "'\nprintf '%s' '" + output + "'\nexit " +
                                                     std::to_string(status) + "\n");
  }
  fs::path calls() const { return bin_.path() / "calls"; }
  // The calls file is first created by the script's own append, so its existence means that which
  // ran at least once.
  bool ran() const { return fs::exists(calls()); }

 private:
  // The order of these two members matters: the initializer of path_ reads bin_.path(), so bin_
  // must be built first. Destruction runs the other way, so path_ goes before the folder it refers
  // to.
  TempDir bin_;
  testing::PathPrepend path_;
};

enum class Kind { File, Folder, DanglingLink };

void make(const fs::path& path, Kind kind) {
  // The probed paths lie several folders deep in a fresh HOME, so the parents have to exist before
  // anything is placed there.
  fs::create_directories(path.parent_path());
  if (kind == Kind::File) testing::write_text(path, "#!/bin/sh\n");
  if (kind == Kind::Folder) fs::create_directory(path);
  // The target "missing" is not created, so the link itself is there while exists, which follows
  // links, answers false.
  if (kind == Kind::DanglingLink) fs::create_symlink(path.parent_path() / "missing", path);
}

struct CandidateCase {
  // Used as the test name, so it may hold only letters, digits and underscores and must be unique
  // within the suite.
  const char* label;
  std::vector<std::pair<const char*, Kind>> present;  // paths relative to HOME
  const char* found;                                  // relative to HOME
};

class ClaudeCandidates : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(ClaudeCandidates, TheFirstExistingHomeCandidateWinsWithoutRunningWhich) {
  // There is no skip for a system-wide claude here: one found in HOME has to win over it.
  const auto& c = GetParam();
  TempHome home;
  // The stub would succeed with a different path, so a lookup that asked which too early fails on
  // the result as well as on ran().
  WhichStub which("/from/which/claude\n", 0);
  for (const auto& [path, kind] : c.present) make(home.path() / path, kind);
  EXPECT_EQ(find_claude_binary(home.places()), (home.path() / c.found).string());
  EXPECT_FALSE(which.ran());
}

// Where both files exist, .local/bin wins over .claude/local, although the latter is created
// first. The dangling link at .local/bin does not end the search: it goes on and finds the file in
// .claude/local.
INSTANTIATE_TEST_SUITE_P(Order, ClaudeCandidates,
                         ::testing::Values(CandidateCase{"only_claude_local",
                                                         {{".claude/local/claude", Kind::File}},
                                                         ".claude/local/claude"},
                                           CandidateCase{"local_bin_before_claude_local",
                                                         {{".claude/local/claude", Kind::File},
                                                          {".local/bin/claude", Kind::File}},
                                                         ".local/bin/claude"},
                                           CandidateCase{"a_folder_counts",
                                                         {{".local/bin/claude", Kind::Folder}},
                                                         ".local/bin/claude"},
                                           CandidateCase{"dangling_link_does_not_count",
                                                         {{".local/bin/claude", Kind::DanglingLink},
                                                          {".claude/local/claude", Kind::File}},
                                                         ".claude/local/claude"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct WhichCase {
  const char* label;
  std::string output;
  int status;
  // nullopt means that claude counts as not installed.
  std::optional<std::string> found;
};

class WhichFallback : public ::testing::TestWithParam<WhichCase> {};

TEST_P(WhichFallback, AsksWhichForClaudeWhenNoCandidateExists) {
  if (system_claude_present()) GTEST_SKIP() << "a system-wide claude exists on this machine";
  const auto& c = GetParam();
  TempHome home;
  WhichStub which(c.output, c.status);
  EXPECT_EQ(find_claude_binary(home.places()), c.found);
  // The stub adds one line per run, so this exact text proves a single run with the single
  // argument claude.
  EXPECT_EQ(testing::read_text(which.calls()), "claude\n");
}

// White space is cut at both ends, so " \t/opt/x/claude \n\n" gives "/opt/x/claude" and " \t\n "
// shrinks to nothing, which counts as not found. A path printed with status 1 is ignored. The byte
// FF cannot occur in UTF-8 and comes back as EF BF BD, the replacement character U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Output, WhichFallback,
    ::testing::Values(
        WhichCase{"path_without_line_feed", "/opt/x/claude\n", 0, "/opt/x/claude"},
        WhichCase{"surrounding_white_space", " \t/opt/x/claude \n\n", 0, "/opt/x/claude"},
        WhichCase{"white_space_only", " \t\n ", 0, std::nullopt},
        WhichCase{"nothing", "", 0, std::nullopt},
        WhichCase{"failing_status", "/opt/x/claude\n", 1, std::nullopt},
        WhichCase{"invalid_utf8_replaced", "/opt/\xFF/claude", 0, "/opt/\xEF\xBF\xBD/claude"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WhichFallbackMissing, NoWhichOnPathMeansNotInstalled) {
  if (system_claude_present()) GTEST_SKIP() << "a system-wide claude exists on this machine";
  TempHome home;
  TempDir empty;
  // PATH is replaced, not extended, so which itself cannot be found. Failing to start it has to
  // read as not installed, not as an error.
  testing::ScopedEnv path("PATH", empty.path().string());
  EXPECT_EQ(find_claude_binary(home.places()), std::nullopt);
}

TEST(VarnoBinary, IsTheCompanionToolInTheSettingsFolderWhenItExists) {
  TempHome home;
  fs::path tool = home.path() / ".varno/bin/varno";
  EXPECT_EQ(find_varno_binary(home.places()), std::nullopt);
  make(tool, Kind::DanglingLink);
  EXPECT_EQ(find_varno_binary(home.places()), std::nullopt);
  // The dangling link still occupies the name, and create_symlink fails on an existing entry. The
  // parent folder made earlier stays in place.
  fs::remove(tool);
  make(home.path() / "real-varno", Kind::File);
  fs::create_symlink(home.path() / "real-varno", tool);
  // The answer is the path of the link, not the file it resolves to.
  EXPECT_EQ(find_varno_binary(home.places()), tool);
}

// Adds to Kind the two states make does not build: nothing at all, and a link whose target exists.
enum class Tool { None, File, Folder, DanglingLink, LinkToFile };

struct CompanionCase {
  const char* label;
  Tool tool;
  bool installed;
};

class CompanionCheck : public ::testing::TestWithParam<CompanionCase> {};

// The answer follows the lookup a chat start makes: whatever exists at ~/.varno/bin/varno once
// links are followed, and nothing else.
TEST_P(CompanionCheck, AnswersWhetherTheChatStartWouldFindTheTool) {
  const auto& c = GetParam();
  TempHome home;
  fs::path tool = home.path() / ".varno/bin/varno";
  if (c.tool == Tool::File) make(tool, Kind::File);
  if (c.tool == Tool::Folder) make(tool, Kind::Folder);
  if (c.tool == Tool::DanglingLink) make(tool, Kind::DanglingLink);
  if (c.tool == Tool::LinkToFile) {
    make(home.path() / "elsewhere/varno", Kind::File);
    // make created only the elsewhere folder, so the folder that is to hold the link still has to
    // be made.
    fs::create_directories(tool.parent_path());
    fs::create_symlink(home.path() / "elsewhere/varno", tool);
  }
  Outcome o = check_companion(home.places());
  ASSERT_TRUE(o.ok());
  // An absent tool is a successful answer with installed false, not an error.
  EXPECT_EQ(o.value(), (Json{{"installed", c.installed}}));
  // Ties the reported state to the real lookup, so the two cannot drift apart unnoticed.
  EXPECT_EQ(find_varno_binary(home.places()).has_value(), c.installed);
}

INSTANTIATE_TEST_SUITE_P(Tools, CompanionCheck,
                         ::testing::Values(CompanionCase{"none", Tool::None, false},
                                           CompanionCase{"file", Tool::File, true},
                                           CompanionCase{"folder", Tool::Folder, true},
                                           CompanionCase{"dangling_link", Tool::DanglingLink, false},
                                           CompanionCase{"link_to_file", Tool::LinkToFile, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CompanionCheckHome, AToolOnlyOnThePathDoesNotCount) {
  TempHome home;
  TempDir bin;
  make(bin.path() / "varno", Kind::File);
  // Unlike claude, this tool has no PATH fallback: even a varno in the first PATH folder leaves
  // installed false.
  testing::PathPrepend path(bin.path());
  EXPECT_EQ(check_companion(home.places()).value(), (Json{{"installed", false}}));
}

// key tells two states apart: nullopt saves nothing, while an empty string is saved and must still
// count as not configured.
struct SetupCase {
  const char* label;
  bool claude;
  std::optional<std::string> key;  // saved key, or no settings file
  std::optional<Kind> brand;
  std::string expected;
};

class SetupStatus : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupStatus, ReportsEachProbeAndReadyFromClaudeAndKeyOnly) {
  if (system_claude_present()) GTEST_SKIP() << "a system-wide claude exists on this machine";
  const auto& c = GetParam();
  TempHome home;
  // This which finds nothing, so claude_installed depends only on the file made in HOME.
  WhichStub which("", 1);
  if (c.claude) make(home.path() / ".claude/local/claude", Kind::File);
  if (c.key) {
    ASSERT_TRUE(save_api_key(home.places(), *c.key).ok());
  }
  if (c.brand) make(home.path() / ".varno/brand.yml", *c.brand);
  Outcome o = check_setup(home.places());
  ASSERT_TRUE(o.ok());
  // Compared as text, so the key order and the compact form are pinned along with the values.
  EXPECT_EQ(o.value().dump(), c.expected);
}

// ready needs both claude and the key: signed_out_key has claude but an empty key,
// key_without_claude has the reverse, and both give false. The brand changes only its own flag. It
// follows the same existence rule as the programs: a folder counts, a dangling link does not.
INSTANTIATE_TEST_SUITE_P(
    Probes, SetupStatus,
    ::testing::Values(SetupCase{"nothing", false, std::nullopt, std::nullopt,
                                R"({"api_key_configured":false,"brand_configured":false,)"
                                R"("claude_installed":false,"ready":false})"},
                      SetupCase{"ready_without_brand", true, "sk-1", std::nullopt,
                                R"({"api_key_configured":true,"brand_configured":false,)"
                                R"("claude_installed":true,"ready":true})"},
                      SetupCase{"signed_out_key", true, "", Kind::File,
                                R"({"api_key_configured":false,"brand_configured":true,)"
                                R"("claude_installed":true,"ready":false})"},
                      SetupCase{"key_without_claude", false, "sk-1", Kind::Folder,
                                R"({"api_key_configured":true,"brand_configured":true,)"
                                R"("claude_installed":false,"ready":false})"},
                      SetupCase{"dangling_brand_link", true, "sk-1", Kind::DanglingLink,
                                R"({"api_key_configured":true,"brand_configured":false,)"
                                R"("claude_installed":true,"ready":true})"}),
    [](const auto& info) { return std::string(info.param.label); });

// The companion tool has no place in the setup answer: installing it changes nothing there.
TEST(SetupStatusCompanion, TheAnswerIsTheSameWithTheCompanionInstalled) {
  if (system_claude_present()) GTEST_SKIP() << "a system-wide claude exists on this machine";
  TempHome home;
  WhichStub which("", 1);
  make(home.path() / ".varno/bin/varno", Kind::File);
  // This is the same text as in the case "nothing" above, with neither an extra field nor a
  // changed flag.
  EXPECT_EQ(check_setup(home.places()).value().dump(),
            R"({"api_key_configured":false,"brand_configured":false,)"
            R"("claude_installed":false,"ready":false})");
}

}  // namespace
}  // namespace varno

// Black-box runs of the settings, setup and workspace commands through varno-bridge --stdio.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "core/outcome.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

struct BridgeRun {
  // Replies can arrive in any order, so they are found by id, never by position in the output.
  std::map<int, Json> replies;  // by id
  std::string err;
};

// One bridge process in the current HOME; calls are answered in completion order, so
// calls that depend on each other go into separate runs.
BridgeRun run_bridge(const std::vector<Json>& calls) {
  std::string input;
  // The id is the position in calls, so replies[2] answers the third call of the run.
  for (size_t i = 0; i < calls.size(); ++i)
    input += Json{{"id", i}, {"cmd", calls[i][0]}, {"args", calls[i][1]}}.dump() + "\n";
  auto result = testing::run_process({VARNO_BRIDGE_BIN, "--stdio"}, input);
  BridgeRun run{{}, result.err};
  std::istringstream out(result.out);
  for (std::string line; std::getline(out, line);) {
    // A line on stdout that is not JSON makes parse throw and fails the test, so stray output from
    // the bridge is caught as well.
    Json reply = Json::parse(line);
    run.replies[reply["id"].get<int>()] = reply;
  }
  return run;
}

Json call(std::string cmd, Json args = Json::object()) { return Json::array({cmd, args}); }

TEST(SettingsBridge, ASavedKeyIsSeenByTheNextSetupCheckAndNeverEchoed) {
  testing::ProgramHome home;
  testing::TempDir bin;
  // With this which failing, PATH contributes no claude. The empty file in HOME is enough for
  // claude_installed: existence counts, not content.
  testing::write_script(bin.path() / "which", "exit 1\n");
  testing::PathPrepend path(bin.path());
  testing::write_text(home.path() / ".local/bin/claude", "");
  const std::string key = "sk-bridge-secret";

  BridgeRun before = run_bridge({call("check_setup")});
  EXPECT_EQ(before.replies[0]["ok"]["api_key_configured"], false);

  BridgeRun save = run_bridge({call("save_api_key", {{"key", key}})});
  // The whole reply is compared, so an extra field that repeated the key would fail.
  EXPECT_EQ(save.replies[0], (Json{{"id", 0}, {"ok", nullptr}}));
  // The config file holds the key, so only its owner may read or write it.
  EXPECT_EQ(testing::mode_of(home.path() / ".varno/config"), 0600u);

  // This is a new process, so a true here must come from the file on disk, not from memory left by
  // the save. ready is true although no brand is configured.
  BridgeRun after = run_bridge({call("check_setup")});
  EXPECT_EQ(after.replies[0]["ok"], (Json{{"api_key_configured", true},
                                          {"brand_configured", false},
                                          {"claude_installed", true},
                                          {"ready", true}}));
  for (const BridgeRun* run : {&before, &save, &after})
    EXPECT_EQ(run->err.find(key), std::string::npos);
}

TEST(SettingsBridge, SkillsAndFoldersRoundTrip) {
  testing::ProgramHome home;
  // These four calls don't depend on each other, so they can share a run. The skill is saved with
  // empty content on purpose: it must still be listed afterwards.
  BridgeRun save = run_bridge({call("save_custom_skill", {{"name", "seo-audit"}, {"content", ""}}),
                               call("save_custom_skill", {{"name", "../escape"}, {"content", "x"}}),
                               call("ensure_dir", {{"path", (home.path() / "a/b").string()}}),
                               call("get_home_dir")});
  EXPECT_EQ(save.replies[0]["ok"], nullptr);
  EXPECT_TRUE(save.replies[1].contains("err"));
  // Skills live in .varno/skills, so "../escape" joined to that folder would land exactly here.
  EXPECT_FALSE(fs::exists(home.path() / ".varno/escape.md"));
  EXPECT_EQ(save.replies[2]["ok"], nullptr);
  // The parent folder a did not exist either, so ensure_dir has to create the whole chain.
  EXPECT_TRUE(fs::is_directory(home.path() / "a/b"));
  EXPECT_EQ(save.replies[3]["ok"], home.path().string());

  BridgeRun list = run_bridge({call("list_custom_skills")});
  // Comparing the full array also shows that the refused "../escape" left no entry. The label is
  // the name with its hyphen turned into a space.
  EXPECT_EQ(list.replies[0]["ok"],
            Json::array({{{"label", "seo audit"},
                          {"name", "seo-audit"},
                          {"path", (home.path() / ".varno/skills/seo-audit.md").string()}}}));

  BridgeRun remove = run_bridge({call("delete_custom_skill", {{"name", "seo-audit"}}),
                                 call("delete_custom_skill", {{"name", "never-saved"}})});
  EXPECT_EQ(remove.replies[0]["ok"], nullptr);
  // Deleting a skill that was not saved is an error with the system's text for ENOENT, not a quiet
  // success.
  EXPECT_EQ(remove.replies[1]["err"], "No such file or directory (os error 2)");
}

TEST(SettingsBridge, ClaudeFilesAnswerEmptyValuesWhenMissing) {
  testing::ProgramHome home;
  BridgeRun missing = run_bridge({call("get_claude_md"), call("get_mcp_servers")});
  // A missing file is not an error for the page: the text answer is an empty string, the server
  // answer an empty object.
  EXPECT_EQ(missing.replies[0]["ok"], "");
  EXPECT_EQ(missing.replies[1]["ok"], Json::object());

  // zeta is written before alpha so that the check on the raw answer can tell sorted names from
  // names kept in file order.
  testing::write_text(home.path() / ".claude/mcp.json",
                      R"({"mcpServers":{"zeta":{"command":"z"},"alpha":{"command":"a"}}})");
  // The save has a run of its own because the get_claude_md call further down must read what it
  // wrote.
  BridgeRun present = run_bridge({call("save_claude_md", {{"content", "# Be brief"}})});
  EXPECT_EQ(present.replies[0]["ok"], nullptr);
  // The raw answer line shows the order the page receives.
  auto raw = testing::run_process({VARNO_BRIDGE_BIN, "--stdio"},
                                  R"({"id":1,"cmd":"get_mcp_servers","args":{}})"
                                  "\n"
                                  R"({"id":2,"cmd":"get_claude_md","args":{}})"
                                  "\n");
  // find is used because the two answers may come in either order. The pattern stops after "zeta":
  // once alpha has come first, the order is proven.
  EXPECT_NE(raw.out.find(R"({"id":1,"ok":{"mcpServers":{"alpha":{"command":"a"},"zeta":)"),
            std::string::npos)
      << raw.out;
  EXPECT_NE(raw.out.find(R"({"id":2,"ok":"# Be brief"})"), std::string::npos) << raw.out;
}

}  // namespace
}  // namespace varno

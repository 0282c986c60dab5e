/*
 * Exercises reading and saving CLAUDE.md and reading mcp.json, each under the .claude folder of a
 * temporary home. The two readers treat trouble differently: an unreadable CLAUDE.md is an error
 * that says why, while a missing or malformed mcp.json is answered with an empty object. Two
 * parameterized suites hold the file variants, and plain tests cover saving, the size limit, links
 * and file modes. The expected system errors carry Linux error numbers.
 */
#include "workspace/claude_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

// A missing file reads as "" and not as an error, so a first edit can start from nothing. The \r\n
// in the saved text shows that line endings pass through unchanged in both directions.
TEST(ClaudeMd, ReadsEmptyWhenMissingAndSavingCreatesTheFolder) {
  TempHome home;
  EXPECT_EQ(get_claude_md(home.places()).value(), "");
  ASSERT_TRUE(save_claude_md(home.places(), "# Rules\r\nBe brief.\n").ok());
  EXPECT_EQ(testing::read_text(home.path() / ".claude/CLAUDE.md"), "# Rules\r\nBe brief.\n");
  EXPECT_EQ(get_claude_md(home.places()).value(), "# Rules\r\nBe brief.\n");
  // Saving "" must replace the earlier text, not be skipped as nothing to write.
  ASSERT_TRUE(save_claude_md(home.places(), "").ok());
  EXPECT_EQ(get_claude_md(home.places()).value(), "");
}

// A file that is there but cannot be read is an error, never "": the page would show an
// empty editor and save it over the file.
struct UnreadableCase {
  // Becomes part of the test's name, so it must be unique within the suite and free of spaces.
  const char* label;
  // Puts the obstacle at `file`; the parent folder exists by then, but the file does not.
  std::function<void(const fs::path& file)> make;
  std::string error;
};

class UnreadableClaudeMd : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableClaudeMd, AnswersWhyInsteadOfAnEmptyText) {
  const UnreadableCase& c = GetParam();
  TempHome home;
  const fs::path file = home.path() / ".claude/CLAUDE.md";
  fs::create_directories(file.parent_path());
  c.make(file);
  Outcome got = get_claude_md(home.places());
  // The value is dumped on failure to show what was read in place of the error.
  ASSERT_FALSE(got.ok()) << got.value().dump();
  EXPECT_EQ(got.error(), c.error);
}

// \xC3 needs a continuation byte and "(" is none, so the first text is not UTF-8. The size case
// holds 8388609 bytes, one more than 8 << 20. Opening a FIFO for reading normally blocks until a
// writer comes, so that case would hang if the file type were not checked first. The link names
// itself, relative to its own folder, and so never resolves.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableClaudeMd,
    ::testing::Values(
        UnreadableCase{"not_utf8", [](auto& f) { testing::write_text(f, "ok \xC3("); },
                       "CLAUDE.md is not UTF-8 text"},
        UnreadableCase{"one_byte_past_8_mib",
                       [](auto& f) { testing::write_text(f, std::string((8 << 20) + 1, 'a')); },
                       "CLAUDE.md is larger than 8 MiB"},
        UnreadableCase{"fifo", [](auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                       "CLAUDE.md is not a regular file"},
        UnreadableCase{"folder", [](auto& f) { fs::create_directory(f); },
                       "CLAUDE.md is not a regular file"},
        UnreadableCase{"link_loop", [](auto& f) { fs::create_symlink("CLAUDE.md", f); },
                       "Too many levels of symbolic links (os error 40)"},
        UnreadableCase{"under_a_file",
                       [](auto& f) {
                         // The folder is still empty, so remove can delete it; a plain file then
                         // takes its name, and the path to CLAUDE.md runs through something that
                         // is not a folder.
                         fs::remove(f.parent_path());
                         testing::write_text(f.parent_path(), "a file");
                       },
                       "Not a directory (os error 20)"}),
    [](const auto& info) { return std::string(info.param.label); });

// The accepting side of the limit: exactly 8388608 bytes are read, where the unreadable cases
// refuse one more.
TEST(ClaudeMd, ReadsAFileOfEightMib) {
  TempHome home;
  const std::string content(8 << 20, 'a');
  testing::write_text(home.path() / ".claude/CLAUDE.md", content);
  Outcome got = get_claude_md(home.places());
  ASSERT_TRUE(got.ok()) << got.error();
  // Comparing sizes keeps a failure from printing megabytes of text.
  EXPECT_EQ(got.value().get<std::string>().size(), content.size());
}

// Instructions kept in a dotfiles folder and linked in stay linked, with their mode; a new
// file is not writable by others.
TEST(ClaudeMd, SavingKeepsALinkedFileLinkedWithItsMode) {
  TempHome home;
  const fs::path kept = home.path() / "dotfiles/CLAUDE.md";
  testing::write_text(kept, "old");
  // 0600 differs from the 0644 expected of a new file below, so a save that recreated the target
  // with the default mode would show.
  fs::permissions(kept, fs::perms(0600));
  fs::create_directories(home.path() / ".claude");
  // A relative target resolves from the link's own folder, .claude, hence the leading "..".
  fs::create_symlink("../dotfiles/CLAUDE.md", home.path() / ".claude/CLAUDE.md");
  ASSERT_TRUE(save_claude_md(home.places(), "new").ok());
  // A save that renamed a new file over this path would leave a regular file here and the text in
  // dotfiles unchanged.
  EXPECT_TRUE(fs::is_symlink(home.path() / ".claude/CLAUDE.md"));
  EXPECT_EQ(testing::read_text(kept), "new");
  EXPECT_EQ(testing::mode_of(kept), 0600u);
  EXPECT_EQ(get_claude_md(home.places()).value(), "new");

  // Removes the link and not its target, so the next save has to create a file.
  fs::remove(home.path() / ".claude/CLAUDE.md");
  ASSERT_TRUE(save_claude_md(home.places(), "fresh").ok());
  EXPECT_EQ(testing::mode_of(home.path() / ".claude/CLAUDE.md"), 0644u);
}

// Two obstacles in turn: first a plain file stands where the .claude folder belongs, then a folder
// stands where CLAUDE.md belongs. Each save must pass on the system's own message.
TEST(ClaudeMd, SavingReportsFileSystemErrors) {
  TempHome home;
  testing::write_text(home.path() / ".claude", "a file");
  Outcome folder = save_claude_md(home.places(), "x");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "File exists (os error 17)");
  fs::remove(home.path() / ".claude");
  fs::create_directories(home.path() / ".claude/CLAUDE.md");
  Outcome file = save_claude_md(home.places(), "x");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "Is a directory (os error 21)");
}

struct McpCase {
  const char* label;
  // nullopt leaves the file out altogether, while "" writes an empty one.
  std::optional<std::string> file;
  std::string answer;  // compact JSON text
};

class McpServers : public ::testing::TestWithParam<McpCase> {};

TEST_P(McpServers, AnswersTheParsedFileWithKeysInByteOrderOrAnEmptyObject) {
  const auto& c = GetParam();
  TempHome home;
  if (c.file) testing::write_text(home.path() / ".claude/mcp.json", *c.file);
  Outcome o = get_mcp_servers(home.places());
  // Malformed files must succeed too; only the answer tells that nothing usable was found.
  ASSERT_TRUE(o.ok());
  // Comparing the dumped text, not parsed values, pins the key order as well.
  EXPECT_EQ(o.value().dump(), c.answer);
}

// Byte order puts "B" (0x42) before "a" (0x61); keys are sorted at each level, but array elements
// keep their places. Nesting of 256 is answered as it stands and 257 gives {}. The NUL cases pass
// an explicit length, 9 and 11 bytes, because a string built from the literal alone would stop at
// the NUL: the first would shrink to the valid {"a":1} and test nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, McpServers,
    ::testing::Values(
        McpCase{"servers_reordered",
                R"({"mcpServers": {"b": {"command": "bx", "args": []}, "a": {"command": "ax"},)"
                R"( "B": {"command": "Bx"}}})",
                R"({"mcpServers":{"B":{"command":"Bx"},"a":{"command":"ax"},)"
                R"("b":{"args":[],"command":"bx"}}})"},
        McpCase{"missing", std::nullopt, "{}"}, McpCase{"not_json", "mcpServers: {}", "{}"},
        McpCase{"trailing_garbage", "{} x", "{}"}, McpCase{"empty", "", "{}"},
        McpCase{"invalid_utf8", "{\"a\": \"\xFF\"}", "{}"},
        McpCase{"array_as_is", "[3, 1, {\"z\": 1, \"y\": 2}]", R"([3,1,{"y":2,"z":1}])"},
        McpCase{"number_as_is", "42", "42"},
        // Hostile files: nesting that would exhaust the stack, and a NUL that would end
        // the text early, are malformed.
        McpCase{"nested_too_deep", std::string(100'000, '[') + std::string(100'000, ']'), "{}"},
        McpCase{"one_level_too_deep", std::string(257, '[') + std::string(257, ']'), "{}"},
        McpCase{"deepest_allowed", std::string(256, '[') + std::string(256, ']'),
                std::string(256, '[') + std::string(256, ']')},
        McpCase{"nul_after_the_value", std::string("{\"a\":1}\0{", 9), "{}"},
        McpCase{"nul_inside_a_string", std::string("{\"a\":\"x\0y\"}", 11), "{}"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varno

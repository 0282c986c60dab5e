#include "workspace/claude_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

TEST(ClaudeMd, ReadsEmptyWhenMissingOrNotUtf8AndSavingCreatesTheFolder) {
  TempHome home;
  EXPECT_EQ(get_claude_md().value(), "");
  ASSERT_TRUE(save_claude_md("# Rules\r\nBe brief.\n").ok());
  EXPECT_EQ(testing::read_text(home.path() / ".claude/CLAUDE.md"), "# Rules\r\nBe brief.\n");
  EXPECT_EQ(get_claude_md().value(), "# Rules\r\nBe brief.\n");
  ASSERT_TRUE(save_claude_md("").ok());
  EXPECT_EQ(get_claude_md().value(), "");
  testing::write_text(home.path() / ".claude/CLAUDE.md", "ok \xC3(");
  Outcome bad = get_claude_md();
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad.value(), "");
}

TEST(ClaudeMd, SavingReportsFileSystemErrors) {
  TempHome home;
  testing::write_text(home.path() / ".claude", "a file");
  Outcome folder = save_claude_md("x");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "File exists (os error 17)");
  fs::remove(home.path() / ".claude");
  fs::create_directories(home.path() / ".claude/CLAUDE.md");
  Outcome file = save_claude_md("x");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "Is a directory (os error 21)");
}

struct McpCase {
  const char* label;
  std::optional<std::string> file;
  std::string answer;  // compact JSON text
};

class McpServers : public ::testing::TestWithParam<McpCase> {};

TEST_P(McpServers, AnswersTheParsedFileWithKeysInByteOrderOrAnEmptyObject) {
  const auto& c = GetParam();
  TempHome home;
  if (c.file) testing::write_text(home.path() / ".claude/mcp.json", *c.file);
  Outcome o = get_mcp_servers();
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.value().dump(), c.answer);
}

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

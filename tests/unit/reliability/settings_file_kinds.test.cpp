// The settings file, the server list and a skill file when what lies there is not a small
// regular file: a FIFO (which would block the reading thread for good), a folder, or a file
// past 1 MiB (a 2 GiB one once took a command 4 GB). Each reads as unreadable, with the
// answer the command gives for a missing file; one of exactly 1 MiB is still read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "account/api_key.hpp"
#include "core/file_io.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "workspace/claude_files.hpp"
#include "workspace/skills.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// `head` padded with `fill` to `size` bytes.
std::string padded(std::string head, size_t size, char fill) {
  head.resize(size, fill);
  return head;
}

struct KindCase {
  const char* label;
  // Puts the kind of file at `path`, with `head` first when it is a file with content.
  std::function<void(const fs::path& path, const std::string& head)> make;
  bool readable;
};

class SettingsFileKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(SettingsFileKinds, OnlyARegularFileOfAtMostOneMibIsRead) {
  const KindCase& c = GetParam();
  testing::TempHome home;
  const fs::path config = home.path() / ".varno/config";
  const fs::path servers = home.path() / ".claude/mcp.json";
  const fs::path skill = home.path() / ".varno/skills/odd-one.md";
  for (const fs::path& path : {config, servers, skill}) fs::create_directories(path.parent_path());
  c.make(config, "api_key = \"k\"\n");
  c.make(servers, R"({"mcpServers": {}})");
  c.make(skill, "# Title\n");

  Result<std::string> key = get_api_key(home.places());
  Outcome listed = list_custom_skills(home.places());
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed.value().size(), 1u);
  if (c.readable) {
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key, "k");
    EXPECT_EQ(get_mcp_servers(home.places()).value().dump(), R"({"mcpServers":{}})");
    EXPECT_EQ(listed.value()[0]["label"], "Title");
  } else {
    ASSERT_FALSE(key) << *key;
    EXPECT_EQ(key.error(), kNoConfigError);
    EXPECT_EQ(get_mcp_servers(home.places()).value().dump(), "{}");
    EXPECT_EQ(listed.value()[0]["label"], "odd one");
  }
  EXPECT_EQ(listed.value()[0]["name"], "odd-one");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsFileKinds,
    ::testing::Values(
        KindCase{"exactly_one_mib",
                 [](auto& path, auto& head) {
                   testing::write_text(path, padded(head, kSmallFileLimit, ' '));
                 },
                 true},
        KindCase{"one_byte_more",
                 [](auto& path, auto& head) {
                   testing::write_text(path, padded(head, kSmallFileLimit + 1, ' '));
                 },
                 false},
        // Sparse: made at once, and would take 2 GiB if it were read.
        KindCase{"two_gib",
                 [](auto& path, auto& head) {
                   testing::write_text(path, head);
                   fs::resize_file(path, 2ull << 30);
                 },
                 false},
        KindCase{"fifo", [](auto& path, auto&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                 false},
        KindCase{"link_to_a_fifo",
                 [](auto& path, auto&) {
                   const fs::path pipe = path.string() + ".pipe";
                   ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
                   fs::create_symlink(pipe, path);
                 },
                 false},
        KindCase{"endless_device", [](auto& path, auto&) { fs::create_symlink("/dev/zero", path); },
                 false},
        KindCase{"folder", [](auto& path, auto&) { fs::create_directory(path); }, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varno

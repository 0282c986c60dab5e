// What the app creates is the user's: under a umask that would let everyone write, the
// settings folder and what it holds are still the user's alone, and nothing else the app
// makes is writable by others. What already exists keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "account/api_key.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "workspace/claude_files.hpp"
#include "workspace/folders.hpp"
#include "workspace/skills.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// Sets the process's umask for the life of the object. The commands below run on this
// thread, so no other thread creates files meanwhile.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// Everything the file commands create, in a fresh home folder, under umask 000.
TEST(CreatedModes, UnderUmask000TheSettingsAreTheUsersAloneAndNothingIsWritableByOthers) {
  testing::TempHome home;
  const fs::path chat = home.path() / "varno/chats/first";
  {
    ScopedUmask open_to_all(0);
    ASSERT_TRUE(
        save_custom_skill(home.places(), "seo", "# SEO\n").ok());  // makes ~/.varno and its skills
    ASSERT_TRUE(save_api_key(home.places(), "k").ok());
    ASSERT_TRUE(save_claude_md(home.places(), "# Rules\n").ok());
    ASSERT_TRUE(ensure_dir(chat.string()).ok());
  }
  const fs::path settings = home.path() / ".varno";
  const std::pair<fs::path, unsigned> private_modes[] = {
      {settings, 0700},
      {settings / "skills", 0700},
      {settings / "skills/seo.md", 0600},
      {settings / "config", 0600},
  };
  for (const auto& [path, mode] : private_modes)
    EXPECT_EQ(testing::mode_of(path), mode) << std::oct << path << " " << testing::mode_of(path);
  const fs::path shared[] = {home.path() / ".claude", home.path() / ".claude/CLAUDE.md",
                             home.path() / "varno", home.path() / "varno/chats", chat};
  for (const fs::path& path : shared) {
    const unsigned mode = testing::mode_of(path);
    EXPECT_EQ(mode & 022, 0u) << std::oct << path << " " << mode;
    EXPECT_EQ(mode & 0600, 0600u) << std::oct << path << " " << mode;
  }
}

TEST(CreatedModes, FoldersAndFilesThatExistKeepTheirModes) {
  testing::TempHome home;
  const fs::path claude = home.path() / ".claude";
  const fs::path skills = home.path() / ".varno/skills";
  const fs::path chat = home.path() / "shared-chat";
  fs::create_directories(claude);
  fs::create_directories(skills);
  fs::create_directories(chat);
  testing::write_text(claude / "CLAUDE.md", "old");
  testing::write_text(skills / "seo.md", "old");
  const std::pair<fs::path, unsigned> existing[] = {
      {home.path() / ".varno", 0750}, {skills, 0770},         {skills / "seo.md", 0664},
      {claude, 0777},                 {claude / "CLAUDE.md", 0666}, {chat, 0775},
  };
  for (const auto& [path, mode] : existing) fs::permissions(path, fs::perms(mode));

  ScopedUmask open_to_all(0);
  ASSERT_TRUE(save_custom_skill(home.places(), "seo", "new").ok());
  ASSERT_TRUE(save_claude_md(home.places(), "new").ok());
  ASSERT_TRUE(ensure_dir(chat.string()).ok());
  for (const auto& [path, mode] : existing)
    EXPECT_EQ(testing::mode_of(path), mode) << std::oct << path << " " << testing::mode_of(path);
}

}  // namespace
}  // namespace varno

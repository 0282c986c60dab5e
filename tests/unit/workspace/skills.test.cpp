/*
 * Covers listing, saving and deleting custom skills as Markdown files under ~/.varno/skills. Each
 * test starts from its own TempHome, prepares entries directly on disk or through
 * save_custom_skill, then compares the Outcome and the files left behind. The listing test takes
 * its expected order from the folder itself, and the refusal tests run one body over several bad
 * names for both saving and deleting.
 */
#include "workspace/skills.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

// The names of the folder's entries in the order readdir gives them.
std::vector<std::string> listing_order(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* e = readdir(dir)) names.push_back(e->d_name);
  closedir(dir);
  return names;
}

// What a listed file must yield. The name is the file name without its ".md" endings, so
// "notes.md.md" gives "notes". The label comes from the first line without leading hashes and
// surrounding space, or else from the name with dashes turned into spaces. " # Kept" keeps its
// hash because a space stands before it.
struct SkillFileCase {
  std::string file_name;
  std::string content;
  std::string name;
  std::string label;
};

// One fixture folder holding every kind of entry; each listed file is checked against its
// expected name and label, everything else must be absent.
const std::vector<SkillFileCase> kListed = {
    {"title.md", "# Write an article\nbody", "title", "Write an article"},
    {"two-hashes.md", "## \tAudit\xE3\x80\x80\r\nrest", "two-hashes", "Audit"},
    {"tight.md", "###Tight", "tight", "Tight"},
    {"hash-only.md", "#\nThe body", "hash-only", "hash only"},
    {"seo-audit.md", "", "seo-audit", "seo audit"},
    {"blank-before-hash.md", " # Kept\n", "blank-before-hash", "# Kept"},
    {"blank-first-line.md", "\nSecond line", "blank-first-line", "blank first line"},
    {"notes.md.md", "Notes\n", "notes", "Notes"},
    {".md", "", "", ""},
    {"bad-utf8.md", "# \xFF title\n", "bad-utf8", "bad utf8"},
    {"dash--run.md", "", "dash--run", "dash  run"},
};

TEST(SkillListing, ListsMarkdownEntriesWithNameAndLabelInFolderOrder) {
  TempHome home;
  fs::path folder = home.path() / ".varno/skills";
  for (const auto& c : kListed) testing::write_text(folder / c.file_name, c.content);
  // Unreadable entries: tests run as root, so permissions cannot stop a read; a dangling
  // link and a folder cannot be read by anyone. Both fall back to the name.
  fs::create_symlink(folder / "gone", folder / "dangling-link.md");
  fs::create_directory(folder / "x.md");
  // These must stay out of the list: the ending is matched with its case and only at the end of
  // the name, and a name that is not valid UTF-8 is left out.
  for (const char* ignored : {"NOTES.MD", "notes.txt", "readme.md.bak", "\xFF.md"})
    testing::write_text(folder / ignored, "# Ignored\n");
  // The folder "sub" lacks the ending and inner.md lies one level down, so this fails if the
  // listing ever descends into subfolders.
  fs::create_directories(folder / "sub/inner.md");

  Outcome o = list_custom_skills(home.places());
  ASSERT_TRUE(o.ok()) << o.error();
  std::map<std::string, std::pair<std::string, std::string>> expected;  // file -> name, label
  for (const auto& c : kListed) expected[c.file_name] = {c.name, c.label};
  expected["dangling-link.md"] = {"dangling-link", "dangling link"};
  expected["x.md"] = {"x", "x"};

  // The order readdir gives is not specified, so it is read from the folder instead of assumed.
  // Filtering by the expected names drops ".", ".." and the ignored entries, which makes the size
  // check below catch any of them that was listed.
  std::vector<std::string> order;
  for (const auto& name : listing_order(folder))
    if (expected.count(name)) order.push_back(name);
  ASSERT_EQ(o.value().size(), order.size()) << o.value().dump();
  for (size_t i = 0; i < order.size(); ++i) {
    const Json& entry = o.value()[i];
    SCOPED_TRACE(order[i]);
    // Comparing the whole dumped object also catches an extra key, which checks of single fields
    // would miss.
    EXPECT_EQ(entry.dump(), Json({{"label", expected[order[i]].second},
                                  {"name", expected[order[i]].first},
                                  {"path", (folder / order[i]).string()}})
                                .dump());
  }
}

TEST(SkillListing, MissingFolderIsEmptyAndAFileInItsPlaceIsAnError) {
  TempHome home;
  // No skill was saved yet in this fresh home, so a missing folder has to read as an empty list
  // and not as a failure.
  Outcome missing = list_custom_skills(home.places());
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value(), Json::array());
  testing::write_text(home.path() / ".varno/skills", "not a folder");
  Outcome file = list_custom_skills(home.places());
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error(), "Not a directory (os error 20)");
}

TEST(SkillSaving, CreatesTheFolderAndReplacesContentCompletely) {
  TempHome home;
  fs::path file = home.path() / ".varno/skills/seo-audit.md";
  ASSERT_TRUE(
      save_custom_skill(home.places(), "seo-audit", "# A long first version\nwith a body").ok());
  // The second text is shorter than the first, so a write that did not truncate the file would
  // leave a tail of the old one.
  ASSERT_TRUE(save_custom_skill(home.places(), "seo-audit", "short").ok());
  EXPECT_EQ(testing::read_text(file), "short");
  Outcome listed = list_custom_skills(home.places());
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(listed.value()[0]["label"], "short");
  // The name is used as received: no trimming or lower-casing.
  ASSERT_TRUE(save_custom_skill(home.places(), " Odd Name ", "x").ok());
  EXPECT_TRUE(fs::exists(home.path() / ".varno/skills/ Odd Name .md"));
}

TEST(SkillSaving, ReportsAFolderThatCannotBeCreated) {
  TempHome home;
  // With a file where the parent folder belongs, creating "skills" below it must fail, and the
  // system's reason has to reach the caller.
  testing::write_text(home.path() / ".varno", "a file");
  Outcome o = save_custom_skill(home.places(), "a", "b");
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error(), "Not a directory (os error 20)");
}

struct RefusedName {
  const char* label;
  std::string name;
};

class SkillNameRefusal : public ::testing::TestWithParam<RefusedName> {};

TEST_P(SkillNameRefusal, NeitherSaveNorDeleteTouchesAnything) {
  TempHome home;
  const std::string& name = GetParam().name;
  // The victim sits next to where the skills folder would be, so "../victim" plus ".md", resolved
  // from that folder, would hit exactly this file.
  fs::path victim = home.path() / ".varno/victim.md";
  testing::write_text(victim, "keep");
  Outcome saved = save_custom_skill(home.places(), name, "overwritten");
  Outcome deleted = delete_custom_skill(home.places(), name);
  EXPECT_FALSE(saved.ok());
  EXPECT_FALSE(deleted.ok());
  EXPECT_FALSE(saved.error().empty());
  EXPECT_EQ(testing::read_text(victim), "keep");
  // The name has to be refused before the folder is made; checking it later would leave an empty
  // skills folder behind.
  EXPECT_FALSE(fs::exists(home.path() / ".varno/skills"));
}

// The lengths keep the NULs inside the strings. "../victim.md" is 12 characters, and the NUL and
// "x" make 14; cut at the NUL, the path would name the victim without needing the added ending.
INSTANTIATE_TEST_SUITE_P(Names, SkillNameRefusal,
                         ::testing::Values(RefusedName{"slash_leaving_the_folder", "../victim"},
                                           RefusedName{"slash_inside", "a/b"},
                                           RefusedName{"nul_cutting_the_path",
                                                       std::string("../victim.md\0x", 14)},
                                           RefusedName{"nul_only", std::string("\0", 1)}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SkillDeleting, RemovesFilesOnlyAndReportsWhatFails) {
  TempHome home;
  fs::path folder = home.path() / ".varno/skills";
  ASSERT_TRUE(save_custom_skill(home.places(), "gone", "x").ok());
  ASSERT_TRUE(delete_custom_skill(home.places(), "gone").ok());
  EXPECT_FALSE(fs::exists(folder / "gone.md"));

  Outcome missing = delete_custom_skill(home.places(), "gone");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  // An empty folder could be deleted by a general remove call, so this pins that only files go and
  // that the folder survives.
  fs::create_directory(folder / "dir.md");
  Outcome dir = delete_custom_skill(home.places(), "dir");
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(folder / "dir.md"));
}

}  // namespace
}  // namespace varno

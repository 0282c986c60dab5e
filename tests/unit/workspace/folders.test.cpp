/*
 * Exercises ensure_dir and the home folder lookup. The ensure_dir tests each work below a
 * temporary folder of their own: one builds a nested path twice, one refuses a path with a NUL,
 * and a parameterised group checks the error text for paths blocked by a file. The home tests feed
 * get_home_dir with Places built by hand or read from the environment.
 */
#include "workspace/folders.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

TEST(EnsureDir, CreatesMissingParentsAndAcceptsAnExistingFolder) {
  testing::TempDir root;
  fs::path deep = root.path() / "a/b/c";
  ASSERT_TRUE(ensure_dir(deep.string()).ok());
  EXPECT_TRUE(fs::is_directory(deep));
  testing::write_text(deep / "kept.txt", "x");
  // The trailing slash spells the same folder differently; the call must succeed again and leave
  // kept.txt untouched.
  ASSERT_TRUE(ensure_dir(deep.string() + "/").ok());
  EXPECT_EQ(testing::read_text(deep / "kept.txt"), "x");
}

struct EnsureDirError {
  const char* label;
  std::string below_root;  // the path, relative to a folder holding the file "file"
  std::string error;
};

class EnsureDirErrors : public ::testing::TestWithParam<EnsureDirError> {};

TEST_P(EnsureDirErrors, FailWithTheSystemsErrorText) {
  testing::TempDir root;
  // Each path in the table meets this file: as a parent it gives error 20, as the target itself
  // error 17.
  testing::write_text(root.path() / "file", "x");
  Outcome o = ensure_dir((root.path() / GetParam().below_root).string());
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EnsureDirErrors,
    ::testing::Values(
        EnsureDirError{"parent_is_a_file", "file/sub", "Not a directory (os error 20)"},
        EnsureDirError{"grandparent_is_a_file", "file/sub/deeper", "Not a directory (os error 20)"},
        EnsureDirError{"path_is_a_file", "file", "File exists (os error 17)"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EnsureDir, RefusesAPathWithANulInsteadOfCreatingItsPrefix) {
  testing::TempDir root;
  // The length 6 counts the NUL and the five characters of "/rest". Read as a C string, the path
  // would end at "made", the folder that must not appear.
  std::string path = (root.path() / "made").string() + std::string("\0/rest", 6);
  Outcome o = ensure_dir(path);
  ASSERT_FALSE(o.ok());
  EXPECT_FALSE(fs::exists(root.path() / "made"));
}

TEST(HomeDir, AnswersTheHomeFolderUnchangedOrWhyThereIsNone) {
  EXPECT_EQ(get_home_dir(places_in_home("/home/user/", testing::kNoService)).value(),
            "/home/user/");
  // The byte 0xFF cannot occur in UTF-8, so it comes back as EF BF BD, the encoding of U+FFFD.
  EXPECT_EQ(get_home_dir(places_in_home("/home/\xFFuser", testing::kNoService)).value(),
            "/home/\xEF\xBF\xBDuser");
  EXPECT_EQ(get_home_dir(Places{}).error(), "Could not find home directory");
}

TEST(HomeDir, IsTheUserDatabaseEntryWhenHomeIsEmpty) {
  testing::ScopedEnv home("HOME", "");
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(get_home_dir(places_from_environment()).value(), entry->pw_dir);
}

}  // namespace
}  // namespace varno

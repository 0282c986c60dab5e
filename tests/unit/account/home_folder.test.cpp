/*
 * Pins where the home folder comes from: HOME as it stands when it holds text, otherwise the
 * directory in the user's passwd entry.
 */
#include "core/home_folder.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "core/places.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

TEST(HomeFolder, IsHomeWhenSetAndNotEmpty) {
  testing::ScopedEnv home("HOME", "/some/where/");
  // Paths compare element by element, so a result that lost the trailing slash would fail here.
  EXPECT_EQ(home_folder(), std::filesystem::path("/some/where/"));
  EXPECT_EQ(places_from_environment().home_base(), std::filesystem::path("/some/where/"));
}

TEST(HomeFolder, FallsBackToTheUserDatabaseWhenHomeIsEmptyOrUnset) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  {
    testing::ScopedEnv home("HOME", "");
    EXPECT_EQ(home_folder(), std::filesystem::path(entry->pw_dir));
  }
  testing::ScopedEnv home("HOME", "x");
  unsetenv("HOME");
  EXPECT_EQ(home_folder(), std::filesystem::path(entry->pw_dir));
}

}  // namespace
}  // namespace varno

/*
 * Checks two decisions of the GTK shell: which rendering a setting and an openable node lead to,
 * and when repeated crashes count as a loop. The crash tests wait for nothing: they hand made-up
 * time points, in ascending order, to one CrashCount whose state carries over from call to call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "host/shell/gtk/renderer_recovery.hpp"
#include "host/shell/gtk/rendering.hpp"

namespace varno::gtk {
namespace {

using std::chrono::seconds;

// Matching is exact: "HARDWARE" with no node gives Software, so it was probed, not taken as
// "hardware".
TEST(Rendering, TheSettingForcesAChoiceAndAnythingElseProbes) {
  struct Case {
    std::string_view setting;
    bool node_opens;
    Rendering expected;
  } cases[] = {
      {"software", true, Rendering::Software},  {"hardware", false, Rendering::Hardware},
      {"", true, Rendering::Hardware},          {"", false, Rendering::Software},
      {"auto", true, Rendering::Hardware},      {"Software", false, Rendering::Software},
      {"HARDWARE", false, Rendering::Software}, {"gpu", true, Rendering::Hardware},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_rendering(c.setting, c.node_opens), c.expected)
        << "'" << c.setting << "', node opens: " << c.node_opens;
}

TEST(CrashCount, TheThirdCrashWithinAMinuteIsALoop) {
  CrashCount count;
  const auto start = CrashCount::Clock::time_point{} + seconds(1000);
  EXPECT_FALSE(count.crash_loops(start));
  EXPECT_FALSE(count.crash_loops(start + seconds(30)));
  EXPECT_TRUE(count.crash_loops(start + seconds(59)));
}

TEST(CrashCount, CrashesOlderThanAMinuteAreForgotten) {
  CrashCount count;
  const auto start = CrashCount::Clock::time_point{} + seconds(1000);
  EXPECT_FALSE(count.crash_loops(start));
  EXPECT_FALSE(count.crash_loops(start + seconds(40)));
  // The first crash is a minute old now: two within the minute.
  EXPECT_FALSE(count.crash_loops(start + seconds(60)));
  // A minute back from 70 is 10, so the crashes at 40, 60 and 70 count and make three.
  EXPECT_TRUE(count.crash_loops(start + seconds(70)));
}

TEST(CrashCount, ResetStartsAgain) {
  CrashCount count;
  const auto start = CrashCount::Clock::time_point{} + seconds(1000);
  count.crash_loops(start);
  count.crash_loops(start + seconds(1));
  count.reset();
  // Without the reset this would be the third crash within the minute and answer true.
  EXPECT_FALSE(count.crash_loops(start + seconds(2)));
  EXPECT_FALSE(count.crash_loops(start + seconds(3)));
  EXPECT_TRUE(count.crash_loops(start + seconds(4)));
}

}  // namespace
}  // namespace varno::gtk

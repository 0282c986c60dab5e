#include "core/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// A detached program outlives the host: holding the host's descriptors (its page socket, its
// listening ports) would keep them open after the host is gone.
TEST(SpawnDetached, PassesOnlyTheStandardStreams) {
  testing::TempDir dir;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);  // without close-on-exec, as a library might leave one
  const int inheritable = fcntl(pipe_fds[1], F_DUPFD, 100);
  ASSERT_GE(inheritable, 100);
  const fs::path listing = dir.path() / "fds";
  const fs::path done = dir.path() / "done";

  Spawned child = spawn_detached(
      {"sh", "-c", "ls /proc/$$/fd > '" + listing.string() + "'; touch '" + done.string() + "'"});
  ASSERT_TRUE(child) << child.error;
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(done); }));
  const std::string fds = "\n" + testing::read_text(listing);
  EXPECT_EQ(fds.find("\n" + std::to_string(inheritable) + "\n"), std::string::npos) << fds;

  for (int fd : {pipe_fds[0], pipe_fds[1], inheritable}) close(fd);
}

}  // namespace
}  // namespace varno

// Saves of the key in different processes take turns: a save waits while another holds the
// settings folder's lock, and touches nothing in the folder, not even a leftover, until then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "account/api_key.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/line_child.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether /proc/locks lists a process blocked on a flock of the file with this inode.
bool someone_waits_for_lock(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string on_inode = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(on_inode) != std::string::npos)
      return true;
  return false;
}

TEST(KeySaveLock, ASaveWaitsForTheLockOfAnotherProcess) {
  testing::ProgramHome home;
  const fs::path folder = home.path() / ".varno";
  testing::write_text(folder / ".config.varno-tmp-Other1", "a save in progress elsewhere");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);

  int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  testing::LineChild bridge({VARNO_BRIDGE_BIN, "--stdio"});
  bridge.send(R"({"id":1,"cmd":"save_api_key","args":{"key":"k-new"}})");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!someone_waits_for_lock(st.st_ino) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(someone_waits_for_lock(st.st_ino)) << "the save never asked for the lock";
  EXPECT_FALSE(fs::exists(folder / "config"));
  EXPECT_TRUE(fs::exists(folder / ".config.varno-tmp-Other1"));

  ::close(held);  // releases the lock
  std::optional<std::string> answer = bridge.read_line(30s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Json::parse(*answer), Json({{"id", 1}, {"ok", nullptr}}));
  EXPECT_EQ(testing::read_text(folder / "config"), api_key_file_text("k-new"));
  EXPECT_FALSE(fs::exists(folder / ".config.varno-tmp-Other1"));
}

}  // namespace
}  // namespace varno

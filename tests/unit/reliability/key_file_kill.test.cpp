// The settings file when varno-bridge is killed with SIGKILL while it saves the API key:
// it must hold the key acknowledged last or the one being saved, whole, and stay
// private; never a torn file or nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "account/api_key.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/line_child.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keys of very different lengths (up to about 256 KiB), so a file cut short or mixed from
// two saves cannot pass for a whole one.
std::string key_number(int n) {
  return "sk-" + std::to_string(n) + "-" +
         std::string(static_cast<size_t>(n * 7919 % (256 * 1024)), static_cast<char>('a' + n % 26));
}

std::string save_line(int id, int key) {
  return Json{{"id", id}, {"cmd", "save_api_key"}, {"args", {{"key", key_number(key)}}}}.dump();
}

std::optional<std::string> read_if_present(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return testing::read_text(path);
}

// Waits for the answer to `id`; false when the child gave none in time.
bool acknowledged(testing::LineChild& child, int id) {
  while (auto line = child.read_line(10s)) {
    Json answer = Json::parse(*line, nullptr, false);
    if (answer.is_object() && answer.value("id", Json()) == id) return answer.contains("ok");
  }
  return false;
}

TEST(KeyFileUnderKill, HoldsTheOldOrTheNewKeyWhole) {
  testing::ProgramHome home;
  const fs::path config = home.path() / ".varno/config";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  std::optional<int> stored;  // the key the file must hold at least
  int next = 0, id = 0, rounds = 0, new_key_landed = 0;
  std::chrono::microseconds save_time = 4ms;  // measured on each acknowledged save
  // At least 30 rounds however slow the machine, more while time allows.
  const auto deadline = std::chrono::steady_clock::now() + 4s;
  while (rounds < 30 || (rounds < 300 && std::chrono::steady_clock::now() < deadline)) {
    ++rounds;
    testing::LineChild bridge({VARNO_BRIDGE_BIN, "--stdio"});
    // A few whole saves, each answered before the next is sent...
    for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0; --n) {
      const auto sent = std::chrono::steady_clock::now();
      bridge.send(save_line(++id, next));
      ASSERT_TRUE(acknowledged(bridge, id)) << "save of key " << next;
      save_time = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - sent);
      stored = next++;
    }
    // ...then one more, cut off at a random moment of about the time a save takes.
    bridge.send(save_line(++id, next));
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<std::int64_t>(0, save_time.count() * 3 / 2)(random)));
    bridge.kill_now();

    std::optional<std::string> content = read_if_present(config);
    if (content && *content == api_key_file_text(key_number(next))) {
      stored = next;
      ++new_key_landed;
    } else if (stored) {
      ASSERT_TRUE(content) << "round " << rounds << ": the file is gone";
      ASSERT_EQ(content->size(), api_key_file_text(key_number(*stored)).size())
          << "round " << rounds << ": neither the old nor the new key";
      ASSERT_EQ(*content, api_key_file_text(key_number(*stored))) << "round " << rounds;
    } else {
      ASSERT_FALSE(content) << "round " << rounds << ": a file before any save completed";
    }
    if (content) {
      ASSERT_EQ(testing::mode_of(config), 0600u);
    }
    ++next;
  }
  size_t leftovers = 0;
  for (const auto& entry : fs::directory_iterator(config.parent_path()))
    if (entry.path() != config) ++leftovers;
  // Each save removes what killed saves left, so only the last killed one can have left
  // a file: a save that got as far as making its file had removed all earlier ones.
  EXPECT_LE(leftovers, 1u);
  // Figures for the log: how often the kill came after the save, and the temporary files
  // the killed saves left behind.
  std::cout << rounds << " rounds, the cut-off save landed in " << new_key_landed
            << ", temporary files left: " << leftovers << "\n";
}

}  // namespace
}  // namespace varno

// The store when things go wrong: a full disk, the file size limit, two processes writing at
// once, and a writer killed at random moments. What was stored stays, whole.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "store/store.hpp"
#include "store/store_file.hpp"
#include "tests/unit/store/store_test_support.hpp"
#include "tests/unit/support/line_child.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/small_disk.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kEarlier = {"first", "second", "third"};

TEST(StoreFailedWrite, OnAFullDiskAnswersTheErrorAndKeepsWhatWasStored) {
  testing::TempDir dir;
  testing::SmallDisk disk(dir.path(), "512k");
  if (disk.error()) GTEST_SKIP() << "no tmpfs to fill: mounting one failed with " << *disk.error();
  const fs::path file = dir.path() / "varno.sqlite3";
  Store store(file);
  for (const auto& text : kEarlier) testing::store_message(store, "c", "user", text);

  Outcome full = store.store_chat_message("c", "/w", std::nullopt, "user",
                                          std::string(1024 * 1024, 'x'));
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "Could not save to History: No space left on device (os error 28)");
  EXPECT_EQ(testing::texts_of(store, "c"), kEarlier);
  EXPECT_EQ(testing::ok_value(store.list_chats(std::nullopt))[0]["messages"], 3);
  EXPECT_EQ(testing::integrity_of(file), "ok");
}

// varno-bridge under `ulimit -f` (1 MiB in 512-byte blocks) lives on and answers the error.
TEST(StoreFailedWrite, PastTheFileSizeLimitAnswersTheErrorAndKeepsWhatWasStored) {
  testing::ProgramHome home;
  {
    Store store(store_file(home.places()));
    for (const auto& text : kEarlier) testing::store_message(store, "c", "user", text);
  }
  auto result = testing::run_process(
      {"sh", "-c", "ulimit -f 2048 && exec \"$0\" --stdio", VARNO_BRIDGE_BIN},
      testing::store_request(1, "c", std::string(2 * 1024 * 1024, 'x')) + "\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Json::parse(result.out),
            Json({{"id", 1}, {"err", "Could not save to History: File too large (os error 27)"}}));
  Store store(store_file(home.places()));
  EXPECT_EQ(testing::texts_of(store, "c"), kEarlier);
  EXPECT_EQ(testing::integrity_of(store_file(home.places())), "ok");
  testing::store_message(store, "c", "user", "fourth");
}

// Answers of varno-bridge to store requests: id -> whether it was stored.
std::map<int, bool> read_answers(testing::LineChild& bridge, size_t count) {
  std::map<int, bool> answers;
  while (answers.size() < count) {
    auto line = bridge.read_line(30s);
    if (!line) break;
    Json answer = Json::parse(*line, nullptr, false);
    if (answer.is_object() && answer.contains("id"))
      answers[answer["id"].get<int>()] = answer.contains("ok");
  }
  return answers;
}

TEST(StoreConcurrentWriters, ThisProcessAndTheBridgeBothGetEveryMessageIn) {
  testing::ProgramHome home;
  constexpr int kEach = 300;
  Store here(store_file(home.places()));
  testing::store_message(here, "here", "user", "opened first");
  testing::LineChild bridge({VARNO_BRIDGE_BIN, "--stdio"});
  std::thread feeder([&bridge] {
    for (int i = 0; i < kEach; ++i) bridge.send(testing::store_request(i, "bridge", "b" + std::to_string(i)));
  });
  for (int i = 0; i < kEach; ++i) testing::store_message(here, "here", "assistant", "h" + std::to_string(i));
  feeder.join();
  auto answers = read_answers(bridge, kEach);
  ASSERT_EQ(answers.size(), static_cast<size_t>(kEach));
  for (const auto& [id, stored] : answers) EXPECT_TRUE(stored) << "request " << id;

  EXPECT_EQ(testing::texts_of(here, "here").size(), kEach + 1u);
  auto from_bridge = testing::texts_of(here, "bridge");
  EXPECT_EQ(std::set<std::string>(from_bridge.begin(), from_bridge.end()).size(),
            static_cast<size_t>(kEach));
  EXPECT_EQ(testing::integrity_of(store_file(home.places())), "ok");
}

// A writer killed with SIGKILL at random moments: every request is sent at once, a random
// number of answers is read, and the kill lands while the rest are being written. Then the
// store opens, is whole, and holds every message whose answer came.
TEST(StoreUnderKill, KeepsEveryAcknowledgedMessageAndStaysWhole) {
  testing::ProgramHome home;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kRounds = 50, kPerRound = 40;
  std::set<std::string> acknowledged;
  int id = 0;
  for (int round = 0; round < kRounds; ++round) {
    testing::LineChild bridge({VARNO_BRIDGE_BIN, "--stdio"});
    std::map<int, std::string> sent;
    std::string batch;
    for (int i = 0; i < kPerRound; ++i) {
      // Texts of very different sizes, so writes take different times.
      std::string text = "round " + std::to_string(round) + " message " + std::to_string(i) + " " +
                         std::string(std::uniform_int_distribution<size_t>(0, 20000)(random), 'w');
      sent[++id] = text;
      batch += testing::store_request(id, "kill", text) + "\n";
    }
    batch.pop_back();
    bridge.send(batch);
    size_t wanted = std::uniform_int_distribution<size_t>(0, kPerRound - 1)(random);
    for (const auto& [answered, stored] : read_answers(bridge, wanted)) {
      ASSERT_TRUE(stored) << "request " << answered;
      acknowledged.insert(sent[answered]);
    }
    bridge.kill_now();
  }
  EXPECT_EQ(testing::integrity_of(store_file(home.places())), "ok");
  Store store(store_file(home.places()));
  EXPECT_EQ(testing::ok_value(store.take_notice()), nullptr);
  auto texts = testing::texts_of(store, "kill");
  std::set<std::string> kept(texts.begin(), texts.end());
  for (const auto& text : acknowledged) EXPECT_TRUE(kept.count(text)) << text.substr(0, 40);
  EXPECT_GE(kept.size(), acknowledged.size());
}

}  // namespace
}  // namespace varno

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>

#include "core/task_runtime.hpp"

namespace varno {
namespace {

// Blocked tasks must never keep a later task from running: the pool grows instead.
TEST(TaskRuntime, BlockedTasksDoNotStarveLaterOnes) {
  TaskRuntime runtime;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  for (int i = 0; i < 50; ++i) {
    runtime.post([&] {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
    });
  }
  std::promise<void> ran;
  runtime.post([&] { ran.set_value(); });
  // A starved task would never run while the others block; the wait bound only keeps
  // a broken pool from hanging the test run.
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  {
    std::lock_guard g(m);
    release = true;
  }
  cv.notify_all();
  runtime.wait_idle();
  EXPECT_GE(runtime.thread_count(), 51u);
}

TEST(TaskRuntime, IdleWorkersAreReused) {
  TaskRuntime runtime;
  for (int i = 0; i < 100; ++i) {
    runtime.post([] {});
    runtime.wait_idle();
  }
  EXPECT_LE(runtime.thread_count(), 2u);
}

}  // namespace
}  // namespace varno

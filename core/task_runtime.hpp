#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varno {

// Runs asynchronous command bodies. Bodies do their blocking work (files, HTTP,
// child processes) directly, so the pool grows whenever every worker is busy:
// a stalled request holds one thread and never delays another command.
class TaskRuntime {
 public:
  TaskRuntime() = default;
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void post(std::function<void()> task);

  // Blocks until every posted task has finished.
  void wait_idle();

  std::size_t thread_count();

 private:
  void worker();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t unfinished_ = 0;
  bool stopping_ = false;
};

}  // namespace varno

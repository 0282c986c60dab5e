#include "core/task_runtime.hpp"

namespace varno {

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskRuntime::post(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(task));
    ++unfinished_;
    // Idle workers that are already woken but have not taken a task yet count as
    // idle; a new thread is only needed when none is left for this task.
    if (idle_ < queue_.size()) threads_.emplace_back([this] { worker(); });
  }
  work_ready_.notify_one();
}

void TaskRuntime::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping with nothing left to run
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // release captures before reporting completion
    lock.lock();
    if (--unfinished_ == 0) all_done_.notify_all();
  }
}

void TaskRuntime::wait_idle() {
  std::unique_lock lock(mutex_);
  all_done_.wait(lock, [this] { return unfinished_ == 0; });
}

std::size_t TaskRuntime::thread_count() {
  std::lock_guard guard(mutex_);
  return threads_.size();
}

}  // namespace varno

/*
 * Turns calls that answer through a callback into blocking ones, handing the answer over under a
 * mutex.
 */
#include "tests/unit/support/dispatch_wait.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace varno::testing {

Outcome wait_for_answer(const std::function<void(Reply)>& ask) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<Outcome> answer;
  ask([&](const Outcome& o) {
    std::lock_guard g(m);
    answer = o;
    // Notified under the lock, so the waiter cannot return and destroy cv while it is still in
    // use.
    cv.notify_all();
  });
  std::unique_lock lock(m);
  // The predicate also covers an answer that came before the wait began.
  cv.wait(lock, [&] { return answer.has_value(); });
  return *answer;
}

Outcome dispatch_and_wait(Dispatcher& dispatcher, std::string_view name, const Json& args) {
  return wait_for_answer([&](Reply reply) { dispatcher.dispatch(name, args, std::move(reply)); });
}

}  // namespace varno::testing

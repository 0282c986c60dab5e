#include "tests/unit/support/test_host.hpp"

#include "tests/unit/support/dispatch_wait.hpp"

namespace varno::testing {

void NullShell::emit(const std::string& event, const Json& payload) {
  std::lock_guard hold(lock_);
  // Both records are added under the same lock, so events stand in the same order in each.
  calls.push_back("emit " + event + " " + payload.dump());
  emitted.emplace_back(event, payload);
}

void NullShell::raise_main_window() {
  std::lock_guard hold(lock_);
  calls.push_back("raise");
}

void NullShell::quit_app() {
  std::lock_guard hold(lock_);
  ++quits;
}

void NullShell::notify(const Notification& n) {
  std::lock_guard hold(lock_);
  notifications.push_back(n);
}

void NullShell::present_main_window() {
  std::lock_guard hold(lock_);
  ++presents;
}

void AnsweringDialogs::open(const Json& options, Reply reply) {
  // Recorded before the reply, so the request is already there when the answer arrives.
  requests.push_back({"open", options});
  reply(Outcome::success("/chosen/folder"));
}

void AnsweringDialogs::save(const Json& options, Reply reply) {
  requests.push_back({"save", options});
  reply(Outcome::success());
}

void AnsweringDialogs::message(const std::string& text, const Json& options, Reply reply) {
  requests.push_back({"message", Json{{"text", text}, {"options", options}}});
  reply(Outcome::success());
}

Outcome TestHost::call(std::string_view name, const Json& args) {
  // Blocks the calling thread, so the answer must come during page_call or from another thread.
  return wait_for_answer([&](Reply reply) { parts.page_call(name, args, std::move(reply)); });
}

}  // namespace varno::testing

/*
 * Matches the dialogs a page opens with the answers fed in from outside, using two queues under
 * one mutex. Whichever side comes first waits in its queue, so at most one queue holds entries at
 * a time. Open and save differ only in what they announce.
 */
#include "tools/varno-bridge/scripted_dialogs.hpp"

#include <algorithm>

namespace varno {

namespace {

bool is_dialog_answer(const Json& value) {
  // An empty array passes too, since `all_of` holds for an empty range.
  if (value.is_null() || value.is_string()) return true;
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
}

}  // namespace

void ScriptedDialogs::open(const Json& options, Reply reply) {
  announce_(Json{{"dialog", "open"}, {"options", options}});
  wait_for_answer(std::move(reply));
}

void ScriptedDialogs::save(const Json& options, Reply reply) {
  announce_(Json{{"dialog", "save"}, {"options", options}});
  wait_for_answer(std::move(reply));
}

void ScriptedDialogs::message(const std::string& text, const Json& options, Reply reply) {
  announce_(Json{{"dialog", "message"}, {"message", text}, {"options", options}});
  reply(Outcome::success());
}

void ScriptedDialogs::wait_for_answer(Reply reply) {
  std::unique_lock lock(mutex_);
  if (answers_.empty()) {
    waiting_.push_back(std::move(reply));
    return;
  }
  Json value = std::move(answers_.front());
  answers_.pop_front();
  // Replies run with the mutex released, so one that opens another dialog at once does not
  // deadlock.
  lock.unlock();
  reply(Outcome::success(std::move(value)));
}

Outcome ScriptedDialogs::answer(const Json& value) {
  if (!is_dialog_answer(value))
    return Outcome::failure("dialogAnswer must be a path, an array of paths or null");
  std::unique_lock lock(mutex_);
  if (waiting_.empty()) {
    answers_.push_back(value);
    return Outcome::success();
  }
  Reply reply = std::move(waiting_.front());
  waiting_.pop_front();
  lock.unlock();
  reply(Outcome::success(value));
  return Outcome::success();
}

}  // namespace varno

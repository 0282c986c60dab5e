#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "host/platform_operations.hpp"

namespace varno {

// Dialogs for a program driven by tests: an open or save dialog stays open until the
// next answer is fed ({"dialogAnswer": ...} on standard input); answers fed before a
// dialog opens wait for it, in order. Message boxes are dismissed at once.
class ScriptedDialogs : public Dialogs {
 public:
  // `announce` is told of every dialog the page opens: {"dialog": kind, "options": ...}.
  explicit ScriptedDialogs(std::function<void(const Json&)> announce)
      : announce_(std::move(announce)) {}

  void open(const Json& options, Reply reply) override;
  void save(const Json& options, Reply reply) override;
  void message(const std::string& text, const Json& options, Reply reply) override;

  // Answers the oldest waiting dialog, or keeps the answer for the next one. An answer
  // is a path, an array of paths, or null for a cancelled dialog.
  Outcome answer(const Json& value);

 private:
  void wait_for_answer(Reply reply);

  std::function<void(const Json&)> announce_;
  std::mutex mutex_;
  std::deque<Json> answers_;
  std::deque<Reply> waiting_;
};

}  // namespace varno

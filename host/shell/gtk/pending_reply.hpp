#pragma once

#include <webkit2/webkit2.h>

#include <atomic>

#include "host/shell/reply.hpp"
#include "host/shell/gtk/window_lease.hpp"

namespace varno::gtk {

// The answer owed to one bridge message. Move-only; answers at most once, from any
// thread; dropped unanswered, it answers "host closed", so the page's promise never
// hangs. The answer reaches WebKit on the main thread and only while the lease still
// holds the view and the page that asked; otherwise the message is released unanswered
// (its page is gone).
class PendingReply {
 public:
  // Takes references of its own on `reply` and `js`.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, WindowLease lease);
  PendingReply(PendingReply&& other) noexcept : owed_(other.owed_.exchange(nullptr)) {}
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply();

  void answer(const Outcome& outcome);

  // As a Reply; copies of it share this one answer.
  static Reply into_reply(PendingReply pending);

 private:
  struct Owed;
  std::atomic<Owed*> owed_;
};

}  // namespace varno::gtk

/*
 * Carries the answer to a page's script message back to WebKit on the main thread. The first call
 * of answer takes the Owed record and later ones find nothing; the record then travels to deliver,
 * which replies if the page that asked is still there.
 */
#include "host/shell/gtk/pending_reply.hpp"

#include <memory>
#include <string>
#include <utility>

#include "host/shell/gtk/main_thread.hpp"
#include "host/shell/gtk/owned_webkit.hpp"

namespace varno::gtk {

// Released on the main thread only: WebKit's objects are not for other threads.
struct PendingReply::Owed {
  Owned<WebKitScriptMessageReply> reply;
  Owned<JSCContext> js;
  WindowLease lease;
  unsigned page;

  void deliver(const std::string& text) {
    // The view is gone or the page number has changed since the request, so nobody is left to
    // answer.
    if (!lease->view || lease->page != page) return;
    Owned<JSCValue> value(jsc_value_new_string(js.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, WindowLease lease)
    : owed_(new Owed{Owned<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply)),
                     Owned<JSCContext>(JSC_CONTEXT(g_object_ref(js))), lease, lease->page}) {}

PendingReply::~PendingReply() {
  if (owed_.load()) answer(Outcome::failure("host closed"));
}

void PendingReply::answer(const Outcome& outcome) {
  Owed* owed = owed_.exchange(nullptr);
  if (!owed) return;
  run_on_main_thread(
      [owed = std::shared_ptr<Owed>(owed), text = reply_text(outcome)] { owed->deliver(text); });
}

Reply PendingReply::into_reply(PendingReply pending) {
  // std::function needs a copyable callable, so its copies share one PendingReply; when the last
  // goes unanswered, the destructor answers "host closed".
  return [shared = std::make_shared<PendingReply>(std::move(pending))](const Outcome& outcome) {
    shared->answer(outcome);
  };
}

}  // namespace varno::gtk

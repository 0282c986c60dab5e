#include "host/shell/gtk/pending_reply.hpp"

#include <memory>
#include <string>
#include <utility>

#include "host/shell/gtk/main_thread.hpp"

namespace varno::gtk {

// Released on the main thread only: WebKit's objects are not for other threads.
struct PendingReply::Owed {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  WindowLease lease;
  unsigned page;

  ~Owed() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  }

  void deliver(const std::string& text) {
    if (!lease->view || lease->page != page) return;
    JSCValue* value = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, WindowLease lease)
    : owed_(new Owed{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js)),
                     lease, lease->page}) {}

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
  return [shared = std::make_shared<PendingReply>(std::move(pending))](const Outcome& outcome) {
    shared->answer(outcome);
  };
}

}  // namespace varno::gtk

#include "host/shell/gtk/script_bridge.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/json.hpp"
#include "host/shell/page_bundle.hpp"
#include "host/shell/gtk/main_thread.hpp"
#include "host/shell/gtk/owned_webkit.hpp"
#include "host/shell/gtk/page_scheme.hpp"
#include "host/shell/gtk/pending_reply.hpp"

namespace varno {
// Generated from transport.js by the build.
extern const EmbeddedBundle kGtkTransport;
}  // namespace varno

namespace varno::gtk {

namespace {

constexpr const char* kChannel = "varno";

void add_top_frame_script(WebKitUserContentManager* content, const std::string& source,
                          WebKitUserScriptInjectionTime when) {
  Owned<WebKitUserScript> script(webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<ScriptBridge*>(data);
  // WebKit cannot name the sending frame; navigation policy keeps every frame of the
  // view on the application's origin, so the view's address decides.
  WebKitWebView* view = bridge->lease->view;
  if (!view || !is_app_address(webkit_web_view_get_uri(view))) {
    webkit_script_message_reply_return_error_message(reply, "refused: not the application's page");
    return TRUE;
  }
  Reply send = PendingReply::into_reply(
      PendingReply(reply, jsc_value_get_context(message), bridge->lease));

  Owned<gchar> text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  Json call = parse_json(text ? text.get() : "").value_or(nullptr);
  if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) {
    send(Outcome::failure("malformed bridge message"));
    return TRUE;
  }
  bridge->on_page_call(call["name"].get<std::string>(), call.value("args", Json::object()),
                       std::move(send));
  return TRUE;
}

// Tests hand the window a script of their own to run after the page's (see tests/window).
void add_test_script(WebKitUserContentManager* content) {
  const char* path = std::getenv("VARNO_WINDOW_TEST_SCRIPT");
  if (!path || !*path) return;
  std::ifstream file(path);
  std::stringstream source;
  source << file.rdbuf();
  add_top_frame_script(content, source.str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
}

}  // namespace

// The transport and bridge scripts go in as a user script rather than a file of the page's
// origin: WebKit runs user scripts outside the page's content security policy, so the policy
// (which refuses every inline script) does not stop them, and they run before the page's own.
std::unique_ptr<SignalConnection> install_script_bridge(WebKitUserContentManager* content,
                                                        ScriptBridge* bridge,
                                                        const std::string& service_origin) {
  std::string transport = find_file(kGtkTransport, "/transport.js")->body;
  add_top_frame_script(content,
                       transport + "(" + json_text(service_origin) + ");\n" + bridge_scripts(),
                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  add_test_script(content);
  std::string signal = std::string("script-message-with-reply-received::") + kChannel;
  auto connection = std::make_unique<SignalConnection>(content, signal.c_str(),
                                                       G_CALLBACK(on_message), bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel,
                                                                          nullptr);
  return connection;
}

}  // namespace varno::gtk

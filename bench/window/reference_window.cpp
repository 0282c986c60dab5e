// The smallest WebKitGTK program that shows the embedded page the way the application
// does (its own origin, served from the embedded files): the yardstick for the
// application's start-up time and memory. VARNO_WINDOW_TEST_SCRIPT runs after the page,
// as in the application. The "echo" script-message handler answers each message with
// itself: the raw WebKit round trip that the application's bridge builds on.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/shell/gtk/page_scheme.hpp"

namespace {

gboolean on_echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  varno::gtk::register_page_scheme(context);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (const char* path = std::getenv("VARNO_WINDOW_TEST_SCRIPT")) {
    std::stringstream source;
    source << std::ifstream(path).rdbuf();
    WebKitUserScript* script =
        webkit_user_script_new(source.str().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Reference");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 750);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "varno-app://main/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

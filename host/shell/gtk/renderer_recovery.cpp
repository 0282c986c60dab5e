/*
 * Reacts to the end of the view's web process: it counts the crash, then reloads the page at once
 * or, in a crash loop, asks the user first. The answer either clears the count and reloads or
 * destroys the window. The handlers share one RendererRecovery through a raw pointer, so it must
 * outlive their connections.
 */
#include "host/shell/gtk/renderer_recovery.hpp"

namespace varno::gtk {

namespace {

enum Response { kReload = 1, kQuit = 2 };

void reload(RendererRecovery* recovery) {
  if (WebKitWebView* view = recovery->main->view) webkit_web_view_load_uri(view, kRestoredPage);
}

// Closing the message without choosing a button also sends a response; not being kReload, it takes
// the same path as Quit.
void on_crash_loop_answer(GtkDialog* dialog, int response, gpointer data) {
  auto* recovery = static_cast<RendererRecovery*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == kReload) {
    // Without this the old crashes would still count, and one more within the minute would bring
    // the message straight back.
    recovery->crashes.reset();
    reload(recovery);
  } else if (GtkWindow* window = recovery->main->window) {
    // The one window: closing it quits.
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

void show_crash_loop_message(RendererRecovery* recovery) {
  GtkWidget* dialog = gtk_message_dialog_new(recovery->main->window, GTK_DIALOG_MODAL,
                                             GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
                                             "Varno's window stopped working.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Quit", kQuit, "Reload", kReload, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kReload);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  // Held in `recovery` because the handler must stay connected after this function returns.
  recovery->crash_loop_answer = std::make_unique<SignalConnection>(
      dialog, "response", G_CALLBACK(on_crash_loop_answer), recovery);
  gtk_widget_show(dialog);
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* recovery = static_cast<RendererRecovery*>(data);
  // Answers still owed to the dead page are dropped: a reloaded page never asked for them.
  ++recovery->main->page;
  // Ended on purpose (by the app itself): nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (recovery->crashes.crash_loops(CrashCount::Clock::now()))
    show_crash_loop_message(recovery);
  else
    reload(recovery);
}

}  // namespace

// The oldest crash is at the front, so trimming stops at the first one young enough. Crashes at 0,
// 30 and 59 s make a loop; at 0, 30 and 60 s the first has just expired, leaving two.
bool CrashCount::crash_loops(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  recent_.push_back(now);
  return static_cast<int>(recent_.size()) >= kLoop;
}

std::unique_ptr<SignalConnection> install_renderer_recovery(WebKitWebView* view,
                                                            RendererRecovery* recovery) {
  return std::make_unique<SignalConnection>(view, "web-process-terminated",
                                            G_CALLBACK(on_terminated), recovery);
}

}  // namespace varno::gtk

#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "host/shell/gtk/native_dialogs.hpp"
#include "host/shell/gtk/navigation_policy.hpp"
#include "host/shell/gtk/notifications.hpp"
#include "host/shell/gtk/network_watch.hpp"
#include "host/shell/gtk/owned_webkit.hpp"
#include "host/shell/gtk/renderer_recovery.hpp"
#include "host/shell/gtk/rendering.hpp"
#include "host/shell/gtk/script_bridge.hpp"
#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/gtk/window_lease.hpp"
#include "host/shell/window_shell.hpp"

namespace varno::gtk {

// GTK 3 + WebKitGTK: a single-instance GtkApplication whose one window shows the
// embedded page from the application's own origin.
class GtkWindowShell final : public WindowShell {
 public:
  GtkWindowShell(const AppConfig& config, std::string service_origin);
  GtkWindowShell(const GtkWindowShell&) = delete;
  GtkWindowShell& operator=(const GtkWindowShell&) = delete;

  void install(Hooks hooks) override;
  Result<int> run(int argc, char** argv) override;
  void emit(const std::string& event, const Json& payload) override;
  void raise_main_window() override;
  void quit_app() override;
  void notify(const Notification& notification) override;
  void present_main_window() override;
  void open(const Json& options, Reply reply) override;
  void save(const Json& options, Reply reply) override;
  void message(const std::string& text, const Json& options, Reply reply) override;

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* command_line,
                             gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  Owned<WebKitWebContext> make_web_context() const;
  void create_main_window();

  const AppConfig& config_;
  const std::string service_origin_;  // the page's requests to the service go there
  Hooks hooks_;
  // Null before start-up and after the window is closed; late work holds leases of it.
  std::shared_ptr<MainWindow> main_ = std::make_shared<MainWindow>();
  bool started_ = false;
  Rendering rendering_ = Rendering::Software;
  RendererRecovery recovery_{main_, {}, nullptr};
  ScriptBridge bridge_;
  OpenOutside open_outside_;
  // What the notifications' actions run: the window forward on their screen.
  ShowScreen show_screen_;
  // The time of the last user input the view received (GDK_CURRENT_TIME before any).
  guint32 user_time_ = GDK_CURRENT_TIME;
  Owned<GtkApplication> app_;
  Owned<WebKitWebContext> context_;
  // Shared with the requests still on their way to the main thread: one that arrives after
  // the shell ended finds it there, and is answered as cancelled when the set ends with it.
  std::shared_ptr<NativeDialogs> dialogs_ = std::make_shared<NativeDialogs>();
  // After what their handlers point to (this shell, main_, bridge_, open_outside_,
  // show_screen_, user_time_), so they are disconnected first.
  std::unique_ptr<SignalConnection> command_line_;
  std::unique_ptr<SignalConnection> activate_;
  SignalConnections screen_actions_;
  std::unique_ptr<SignalConnection> user_time_tracker_;
  std::unique_ptr<SignalConnection> window_destroyed_;
  std::unique_ptr<SignalConnection> fullscreen_key_;
  std::unique_ptr<SignalConnection> zoom_keys_;
  std::unique_ptr<SignalConnection> context_menu_filter_;
  SignalConnections color_scheme_;
  std::unique_ptr<SignalConnection> bridge_messages_;
  std::unique_ptr<SignalConnection> navigation_policy_;
  std::unique_ptr<SignalConnection> renderer_recovery_;
  std::unique_ptr<SignalConnection> network_changes_;
};

}  // namespace varno::gtk

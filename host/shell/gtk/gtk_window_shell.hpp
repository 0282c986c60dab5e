#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/shell/gtk/navigation_policy.hpp"
#include "host/shell/gtk/script_bridge.hpp"
#include "host/shell/window_shell.hpp"

namespace varno::gtk {

// GTK 3 + WebKitGTK: a single-instance GtkApplication whose one window shows the
// embedded page from the application's own origin.
class GtkWindowShell final : public WindowShell {
 public:
  explicit GtkWindowShell(const AppConfig& config);
  ~GtkWindowShell() override;
  GtkWindowShell(const GtkWindowShell&) = delete;
  GtkWindowShell& operator=(const GtkWindowShell&) = delete;

  void install(Hooks hooks) override;
  int run(int argc, char** argv) override;
  void emit(const std::string& event, const Json& payload) override;
  void raise_main_window() override;
  void open(const Json& options, Reply reply) override;
  void save(const Json& options, Reply reply) override;
  void message(const std::string& text, const Json& options, Reply reply) override;

 private:
  static int on_command_line(GApplication* app, GApplicationCommandLine* command_line,
                             gpointer self);
  WebKitWebContext* make_web_context() const;
  void create_main_window();

  const AppConfig& config_;
  Hooks hooks_;
  ScriptBridge bridge_;
  OpenOutside open_outside_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  GtkWindow* window_ = nullptr;  // null before start-up and after the window is closed
  WebKitWebView* view_ = nullptr;
};

}  // namespace varno::gtk

/*
 * Runs the GTK application and its single main window. The constructor connects the application's
 * signals, install stores the hooks, and run registers the application and enters its loop; the
 * window is built only when the first command line arrives. Methods that act on the window, the
 * dialogs or the application post their work to the main thread. The shared main_ record is
 * emptied when the window is destroyed, so work that arrives late sees null pointers instead of
 * dead widgets.
 */
#include "host/shell/gtk/gtk_window_shell.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "host/shell/gtk/color_scheme.hpp"
#include "host/shell/gtk/context_menu.hpp"
#include "host/shell/gtk/main_thread.hpp"
#include "host/shell/gtk/native_dialogs.hpp"
#include "host/shell/gtk/page_scheme.hpp"
#include "host/shell/gtk/presentation.hpp"
#include "host/shell/gtk/window_flags.hpp"

namespace varno::gtk {

namespace {

// The page's storage lives in the platform's folders for the bundle id.
std::string app_folder(const char* base, std::string_view bundle_id) {
  return std::string(base) + "/" + std::string(bundle_id);
}

// F11 toggles fullscreen: GTK 3 windows have no binding of their own for it.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  // FALSE lets every other key travel on to the window's usual handling and the page.
  if (event->keyval != GDK_KEY_F11) return FALSE;
  GdkWindow* window = gtk_widget_get_window(widget);
  // Asks the window for its state instead of remembering it, so the toggle stays right when the
  // window manager changed fullscreen by itself.
  if (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN)
    gtk_window_unfullscreen(GTK_WINDOW(widget));
  else
    gtk_window_fullscreen(GTK_WINDOW(widget));
  return TRUE;
}

}  // namespace

GtkWindowShell::GtkWindowShell(const AppConfig& config, std::string service_origin)
    : config_(config),
      service_origin_(std::move(service_origin)),
      app_(gtk_application_new(std::string(config.bundle_id).c_str(),
                               G_APPLICATION_HANDLES_COMMAND_LINE)) {
  mark_main_thread();
  // The bridge shares the same window record, so it too sees the window vanish.
  bridge_.lease = main_;
  command_line_ = std::make_unique<SignalConnection>(app_.get(), "command-line",
                                                     G_CALLBACK(on_command_line), this);
  activate_ =
      std::make_unique<SignalConnection>(app_.get(), "activate", G_CALLBACK(on_activate), this);
  // A member rather than a local, since the screen actions are given its address. The window is
  // raised before the page is told which screen to show.
  show_screen_ = [this](const std::string& screen) {
    raise_main_window();
    emit("show-screen", screen);
  };
  screen_actions_ = add_screen_actions(G_APPLICATION(app_.get()), &show_screen_);
}

// Has to come before run: the command-line handler calls these hooks without checking that they
// are set.
void GtkWindowShell::install(Hooks hooks) {
  hooks_ = std::move(hooks);
  bridge_.on_page_call = hooks_.on_page_call;
  // Outside addresses go through the same open rule as the page's own "shell:open".
  open_outside_ = [this](const std::string& uri) {
    // The answer is dropped, because no page call is waiting for one when a navigation leads
    // outside.
    hooks_.on_page_call("shell:open", Json{{"path", uri}}, [](const Outcome&) {});
  };
}

Result<int> GtkWindowShell::run(int argc, char** argv) {
  // Before registering: GtkApplication's start-up would end the process on its own when
  // there is no display.
  // Before anything starts WebKit, which reads its switches once.
  rendering_ = prepare_rendering();
  // GTK is shown the program name only, so it cannot take options out of the arguments;
  // g_application_run below gets the full list.
  int gtk_argc = 1;
  char** gtk_argv = argv;
  if (!gtk_init_check(&gtk_argc, &gtk_argv)) {
    const char* display = std::getenv("DISPLAY");
    // DISPLAY may be unset, and a null pointer must not be appended to a string.
    return Error{std::string("cannot open display: ") + (display ? display : "")};
  }
  g_set_application_name(std::string(config_.product_name).c_str());
  GError* failure = nullptr;
  // Registering here, rather than leaving it to g_application_run, lets a failure come back as an
  // Error. If another process already owns the id, registration still succeeds and the run call
  // forwards the arguments to that process.
  bool registered = g_application_register(G_APPLICATION(app_.get()), nullptr, &failure);
  Owned<GError> error(failure);
  if (!registered) return Error{error->message};
  return g_application_run(G_APPLICATION(app_.get()), argc, argv);
}

int GtkWindowShell::on_command_line(GApplication*, GApplicationCommandLine* command_line,
                                    gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  int argc = 0;
  Owned<gchar*> argv(g_application_command_line_get_arguments(command_line, &argc));
  // Leaves out the program name: with two arguments the range covers index 1 alone, and with none
  // it is empty. The strings are copied, so they outlive the argument array.
  std::vector<std::string> links(argv.get() + (argc > 0 ? 1 : 0), argv.get() + argc);

  // Later launches are delivered to this same process, and started_ tells them from the first one.
  // The first launch builds the window before its links are passed on.
  if (!self->started_) {
    self->started_ = true;
    self->create_main_window();
    self->hooks_.on_started(links);
  } else if (links.empty()) {
    // Launching the application again without a link brings its window forward.
    self->raise_main_window();
  } else {
    self->hooks_.on_links_opened(links);
  }
  // Becomes the exit status of the launch that sent this command line, also when that was another
  // process.
  return 0;
}

// Asked for through D-Bus (org.freedesktop.Application.Activate): the window comes forward.
void GtkWindowShell::on_activate(GApplication*, gpointer self) {
  static_cast<GtkWindowShell*>(self)->raise_main_window();
}

Owned<WebKitWebContext> GtkWindowShell::make_web_context() const {
  std::string data_dir = app_folder(g_get_user_data_dir(), config_.bundle_id);
  std::string cache_dir = app_folder(g_get_user_cache_dir(), config_.bundle_id);
  // With private browsing neither folder is used and nothing is stored on disk.
  Owned<WebKitWebsiteDataManager> data(
      config_.main_window.private_browsing
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                            "base-cache-directory", cache_dir.c_str(), nullptr));
  Owned<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
  // Done before any view uses the context, since the main page is loaded through it.
  register_page_scheme(context.get());
  return context;
}

void GtkWindowShell::create_main_window() {
  const WindowConfig& cfg = config_.main_window;
  follow_portal_color_scheme(g_application_get_dbus_connection(G_APPLICATION(app_.get())));
  context_ = make_web_context();

  Owned<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge_messages_ = install_script_bridge(content.get(), &bridge_, service_origin_);
  // Both properties can be set only during construction, hence g_object_new with the context and
  // the content manager prepared beforehand.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", content.get(), nullptr));
  apply_rendering(view, rendering_);
  navigation_policy_ = install_navigation_policy(view, &open_outside_);
  renderer_recovery_ = install_renderer_recovery(view, &recovery_);
  context_menu_filter_ = install_context_menu_filter(view);
  user_time_tracker_ = track_user_time(view, &user_time_);
  network_changes_ = watch_network(*this);

  auto* window = GTK_WINDOW(gtk_application_window_new(app_.get()));
  apply_window_flags(window, cfg);
  if (cfg.zoom_hotkeys) zoom_keys_ = install_zoom_keys(view);
  fullscreen_key_ = std::make_unique<SignalConnection>(window, "key-press-event",
                                                       G_CALLBACK(on_key_press), nullptr);
  // From here on late answers, events and dialogs find the window gone.
  window_destroyed_ = std::make_unique<SignalConnection>(
      window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        *static_cast<MainWindow*>(data) = MainWindow{};
      }),
      main_.get());
  *main_ = MainWindow{window, view};
  // Reads the view out of main_ at once, so the record has to be filled first.
  color_scheme_ = follow_color_scheme(main_.get());
  // The container takes over the new view's floating reference; from here the view belongs to the
  // window and goes with it.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // Loaded only after the bridge, the navigation policy and the other handlers are in place, so
  // they cover the very first page as well.
  webkit_web_view_load_uri(view, (std::string(kAppOrigin) + std::string(cfg.url)).c_str());
  show_main_window(window, cfg);
}

void GtkWindowShell::emit(const std::string& event, const Json& payload) {
  // Both arguments are written as JSON, which quotes and escapes them: event show-screen with the
  // text chat as payload gives window.__VARNO_HOST_EVENT__("show-screen", "chat");
  std::string script = "window.__VARNO_HOST_EVENT__(" + json_text(event) + ", " +
                       json_text(payload) + ");";
  run_on_main_thread([lease = WindowLease(main_), script = std::move(script)] {
    WebKitWebView* view = lease->view;
    // Checked when the task runs, not when it is queued. An event is dropped, not kept for later,
    // if the window is gone or the view is not showing an application address.
    if (!view || !is_app_address(webkit_web_view_get_uri(view))) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

void GtkWindowShell::raise_main_window() {
  run_on_main_thread([lease = WindowLease(main_)] {
    GtkWindow* window = lease->window;
    if (!window) return;
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present_with_time(window, GDK_CURRENT_TIME);
    gtk_window_deiconify(window);
  });
}

void GtkWindowShell::quit_app() {
  // Queued behind the answer to the page's call, which is already on its way.
  run_on_main_thread([app = app_.get()] { g_application_quit(G_APPLICATION(app)); });
}

// The notification is captured by value, because the caller's object may be gone by the time the
// task runs.
void GtkWindowShell::notify(const Notification& notification) {
  run_on_main_thread(
      [app = app_.get(), notification] { send_notification(G_APPLICATION(app), notification); });
}

void GtkWindowShell::present_main_window() {
  run_on_main_thread([this] {
    // The notification is the alternative for when the window is not brought forward; its
    // "show-chat" is one of the two actions the page's own notify command accepts.
    present_or_else(main_, user_time_, [this] {
      notify({std::string(config_.product_name), "Varno is ready. The chat is open.", "show-chat"});
    });
  });
}

// The task holds its own dialogs handle, window record and copy of the options, so it does not
// depend on the caller's arguments. It is mutable because the reply is moved out of it.
void GtkWindowShell::open(const Json& options, Reply reply) {
  run_on_main_thread([dialogs = dialogs_, lease = WindowLease(main_), options, reply = std::move(reply)]() mutable {
    // The window is looked up only now and may be null; the request is passed on even then,
    // together with the reply it owes.
    dialogs->show_open(lease->window, options, std::move(reply));
  });
}

void GtkWindowShell::save(const Json& options, Reply reply) {
  run_on_main_thread([dialogs = dialogs_, lease = WindowLease(main_), options, reply = std::move(reply)]() mutable {
    dialogs->show_save(lease->window, options, std::move(reply));
  });
}

void GtkWindowShell::message(const std::string& text, const Json& options, Reply reply) {
  run_on_main_thread(
      [dialogs = dialogs_, lease = WindowLease(main_), text, options, reply = std::move(reply)]() mutable {
        dialogs->show_message(lease->window, text, options, std::move(reply));
      });
}

}  // namespace varno::gtk

namespace varno {

// Ties the toolkit-neutral factory to GTK: callers receive a WindowShell and need no GTK header.
std::unique_ptr<WindowShell> make_window_shell(const AppConfig& config,
                                               std::string service_origin) {
  return std::make_unique<gtk::GtkWindowShell>(config, std::move(service_origin));
}

}  // namespace varno

#include "host/shell/gtk/native_dialogs.hpp"

namespace varno::gtk {

namespace {

std::string string_option(const Json& options, const char* key, std::string fallback = "") {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool bool_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const Json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const Json& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, string_option(entry, "name").c_str());
    if (auto exts = entry.find("extensions"); exts != entry.end() && exts->is_array())
      for (const Json& ext : *exts)
        if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

Json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  Json paths = Json::array();
  for (GSList* f = files; f; f = f->next) paths.push_back(static_cast<const char*>(f->data));
  g_slist_free_full(files, g_free);
  if (multiple) return paths;
  return paths.empty() ? Json() : paths[0];
}

struct PendingChooser {
  Reply reply;
  bool multiple;
};

void on_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<PendingChooser*>(data);
  Json answer = response == GTK_RESPONSE_ACCEPT
                    ? chosen_paths(GTK_FILE_CHOOSER(dialog), pending->multiple)
                    : Json();
  pending->reply(Outcome::success(answer));
  // The handler's data goes with the dialog (see show_chooser).
  g_object_unref(dialog);
}

void on_message_response(GtkDialog* dialog, int, gpointer data) {
  (*static_cast<Reply*>(data))(Outcome::success());
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_chooser(GtkWindow* parent, GtkFileChooserAction action, const Json& options,
                  const char* default_title, Reply reply) {
  std::string title = string_option(options, "title", default_title);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  bool multiple = action != GTK_FILE_CHOOSER_ACTION_SAVE && bool_option(options, "multiple");
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::string start = string_option(options, "defaultPath");
  if (!start.empty()) {
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    else if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
      gtk_file_chooser_set_current_name(chooser, start.c_str());
    else
      gtk_file_chooser_set_filename(chooser, start.c_str());
  }
  add_filters(chooser, options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

  // The pending answer lives as long as the handler: a dialog that ends without a
  // response drops it, and a dropped answer still reaches the page.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_chooser_response),
                        new PendingChooser{std::move(reply), multiple},
                        [](gpointer data, GClosure*) { delete static_cast<PendingChooser*>(data); },
                        GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

GtkMessageType message_type(const Json& options) {
  std::string kind = string_option(options, "kind");
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const Json& options, Reply reply) {
  bool directory = bool_option(options, "directory");
  show_chooser(parent,
               directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
               options, directory ? "Choose a folder" : "Open", std::move(reply));
}

void show_save_dialog(GtkWindow* parent, const Json& options, Reply reply) {
  show_chooser(parent, GTK_FILE_CHOOSER_ACTION_SAVE, options, "Save", std::move(reply));
}

void show_message_dialog(GtkWindow* parent, const std::string& text, const Json& options,
                         Reply reply) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(options),
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  std::string title = string_option(options, "title");
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response),
                        new Reply(std::move(reply)),
                        [](gpointer data, GClosure*) { delete static_cast<Reply*>(data); },
                        GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace varno::gtk

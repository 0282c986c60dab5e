/*
 * Builds GTK file choosers and message boxes from JSON options and answers a Reply once the user
 * responds. A show call does not wait: it stores an Open entry in the set's list, connects the
 * dialog's "response" signal to that entry and then shows the dialog. The signal handler turns
 * GTK's response into JSON and calls finish, which drops the entry, closing the dialog, and then
 * replies. Entries still in the list when the set ends close their dialogs and reply from their
 * destructor.
 */
#include "host/shell/gtk/native_dialogs.hpp"

#include <utility>

#include "host/shell/gtk/owned_webkit.hpp"
#include "host/shell/gtk/signal_connection.hpp"

namespace varno::gtk {

namespace {

// A missing key or a value of another type gives the fallback, so {"title": 5} counts as no title
// instead of throwing.
std::string string_option(const Json& options, const char* key, std::string fallback = "") {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool bool_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Malformed entries are skipped rather than failing the request. The extension "png" becomes the
// pattern "*.png".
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
    // The chooser takes over the new filter's floating reference, so nothing here gives it back.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

Json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  OwnedStringList files(gtk_file_chooser_get_filenames(chooser));
  Json paths = Json::array();
  for (GSList* f = files.get(); f; f = f->next) paths.push_back(static_cast<const char*>(f->data));
  // A multiple choice stays an array even for one file; otherwise the answer is the bare path, or
  // null for an empty list.
  if (multiple) return paths;
  return paths.empty() ? Json() : paths[0];
}

GtkMessageType message_type(const Json& options) {
  std::string kind = string_option(options, "kind");
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void close_chooser(GObject* dialog) {
  // Hidden already once it has answered.
  if (gtk_native_dialog_get_visible(GTK_NATIVE_DIALOG(dialog)))
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
}

void close_message(GObject* dialog) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

}  // namespace

// One dialog on screen and the answer it owes.
struct NativeDialogs::Open {
  std::list<std::unique_ptr<Open>>& set;
  // Emptied by finish, which tells the destructor that the answer is already taken care of.
  Reply reply;
  bool multiple;
  Owned<GObject> dialog;
  void (*close)(GObject* dialog);
  std::unique_ptr<SignalConnection> response;

  ~Open() {
    // Disconnected first, so that nothing the closing sets off can reach finish on an entry
    // already being destroyed.
    response.reset();
    close(dialog.get());
    if (reply) reply(Outcome::success());
  }

  // Leaves the set, which closes the dialog, and answers.
  void finish(Json answer) {
    // Taken out first: the removal below runs the destructor, which would otherwise answer null.
    // After it `this` is gone, so only locals and the parameter may be used.
    Reply owed = std::exchange(reply, nullptr);
    set.remove_if([this](const std::unique_ptr<Open>& open) { return open.get() == this; });
    owed(Outcome::success(std::move(answer)));
  }
};

namespace {

// Any response but accept, such as cancel, answers null.
void on_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* open = static_cast<NativeDialogs::Open*>(data);
  open->finish(response == GTK_RESPONSE_ACCEPT
                   ? chosen_paths(GTK_FILE_CHOOSER(dialog), open->multiple)
                   : Json());
}

void on_message_response(GtkDialog*, int, gpointer data) {
  static_cast<NativeDialogs::Open*>(data)->finish(Json());
}

}  // namespace

// Defined here because destroying the list needs the complete Open.
NativeDialogs::NativeDialogs() = default;
NativeDialogs::~NativeDialogs() = default;

void NativeDialogs::show_chooser(GtkWindow* parent, GtkFileChooserAction action,
                                 const Json& options, const char* default_title, Reply reply) {
  std::string title = string_option(options, "title", default_title);
  Owned<GtkFileChooserNative> dialog(
      gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  // A save names one file, so `multiple` is ignored there.
  bool multiple = action != GTK_FILE_CHOOSER_ACTION_SAVE && bool_option(options, "multiple");
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::string start = string_option(options, "defaultPath");
  // An existing folder is where the chooser starts. Otherwise a save takes the value as its
  // suggested name, such as "notes.txt", and the other choosers take it as the file to select.
  if (!start.empty()) {
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    else if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
      gtk_file_chooser_set_current_name(chooser, start.c_str());
    else
      gtk_file_chooser_set_filename(chooser, start.c_str());
  }
  add_filters(chooser, options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);

  // The entry lives on the heap, so its address stays valid as the handler's data while other
  // dialogs come and go.
  auto& open = *open_.emplace_back(std::make_unique<Open>(
      open_, std::move(reply), multiple, Owned<GObject>(G_OBJECT(dialog.release())),
      close_chooser, nullptr));
  open.response = std::make_unique<SignalConnection>(
      open.dialog.get(), "response", G_CALLBACK(on_chooser_response), &open);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(open.dialog.get()));
}

void NativeDialogs::show_open(GtkWindow* parent, const Json& options, Reply reply) {
  bool directory = bool_option(options, "directory");
  show_chooser(parent,
               directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
               options, directory ? "Choose a folder" : "Open", std::move(reply));
}

void NativeDialogs::show_save(GtkWindow* parent, const Json& options, Reply reply) {
  show_chooser(parent, GTK_FILE_CHOOSER_ACTION_SAVE, options, "Save", std::move(reply));
}

void NativeDialogs::show_message(GtkWindow* parent, const std::string& text,
                                 const Json& options, Reply reply) {
  // The text goes through "%s", so a percent sign in it is shown as it is.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(options),
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  std::string title = string_option(options, "title");
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // GTK holds the window until it is destroyed; the set holds it until then too.
  auto& open = *open_.emplace_back(std::make_unique<Open>(
      open_, std::move(reply), false, Owned<GObject>(G_OBJECT(g_object_ref(dialog))),
      close_message, nullptr));
  open.response = std::make_unique<SignalConnection>(
      dialog, "response", G_CALLBACK(on_message_response), &open);
  gtk_widget_show(dialog);
}

}  // namespace varno::gtk

#pragma once

#include <gtk/gtk.h>

#include <list>
#include <memory>
#include <string>

#include "host/shell/reply.hpp"

namespace varno::gtk {

// GTK's own dialogs (no portal), modal to `parent` when there is one. Main thread only.
// Each request is answered once: with what the user answered, or with null (as cancelled)
// when the set ends while its dialog is still open, which closes the dialog.
class NativeDialogs {
 public:
  NativeDialogs();
  ~NativeDialogs();
  NativeDialogs(const NativeDialogs&) = delete;
  NativeDialogs& operator=(const NativeDialogs&) = delete;

  // {directory, multiple, title, defaultPath, filters: [{name, extensions}]} -> a path,
  // an array of paths when `multiple` is set, or null when cancelled.
  void show_open(GtkWindow* parent, const Json& options, Reply reply);

  // {title, defaultPath, filters} -> a path, or null when cancelled.
  void show_save(GtkWindow* parent, const Json& options, Reply reply);

  // Shows `text` ({title, kind: "info" | "warning" | "error"}); answers null when dismissed.
  void show_message(GtkWindow* parent, const std::string& text, const Json& options,
                    Reply reply);

  struct Open;

 private:
  void show_chooser(GtkWindow* parent, GtkFileChooserAction action, const Json& options,
                    const char* default_title, Reply reply);

  std::list<std::unique_ptr<Open>> open_;
};

}  // namespace varno::gtk

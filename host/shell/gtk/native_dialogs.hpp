#pragma once

#include <gtk/gtk.h>

#include <string>

#include "host/shell/reply.hpp"

namespace varno::gtk {

// GTK's own dialogs (no portal), modal to `parent` when there is one. Main thread only;
// each answers `reply` once, when the user has answered the dialog.

// {directory, multiple, title, defaultPath, filters: [{name, extensions}]} -> a path,
// an array of paths when `multiple` is set, or null when cancelled.
void show_open_dialog(GtkWindow* parent, const Json& options, Reply reply);

// {title, defaultPath, filters} -> a path, or null when cancelled.
void show_save_dialog(GtkWindow* parent, const Json& options, Reply reply);

// Shows `text` ({title, kind: "info" | "warning" | "error"}); answers null when dismissed.
void show_message_dialog(GtkWindow* parent, const std::string& text, const Json& options,
                         Reply reply);

}  // namespace varno::gtk

#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace varno::gtk {

// How the web view draws. Software drawing never leaves the window blank on a GPU driver
// WebKit cannot use; hardware drawing is taken only where a render node can be opened.
enum class Rendering { Software, Hardware };

// VARNO_RENDERING's value ("software" or "hardware"; anything else, or nothing, means
// choose): the forced choice, else hardware when a /dev/dri/renderD* node opens read-write.
Rendering choose_rendering(std::string_view setting, bool render_node_opens);
bool render_node_opens();

// Reads the setting and applies what is process-wide; before WebKit starts. Software
// drawing sets WEBKIT_DISABLE_DMABUF_RENDERER=1 for WebKit only: programs the app starts
// do not inherit it.
Rendering prepare_rendering();

// The view's part of the choice.
void apply_rendering(WebKitWebView* view, Rendering rendering);

}  // namespace varno::gtk

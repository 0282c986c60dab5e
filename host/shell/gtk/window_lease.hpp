#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace varno::gtk {

// The main window and its view as work arriving in a later main-loop turn (an answer, an
// event, a dialog) finds them: both null once the window is destroyed. Such work holds a
// lease and checks it instead of keeping pointers of its own. Fields are read and written
// on the main thread only; the lease itself may travel between threads.
struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // Which page the view shows: counts up each time its web process dies, so an answer owed
  // to a page that died is dropped rather than handed to the page loaded after it.
  unsigned page = 0;
};

using WindowLease = std::shared_ptr<const MainWindow>;

}  // namespace varno::gtk

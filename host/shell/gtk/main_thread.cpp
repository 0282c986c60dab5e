#include "host/shell/gtk/main_thread.hpp"

#include <glib.h>

#include <thread>

namespace varno::gtk {

namespace {

// Set once, before any worker thread exists.
std::thread::id main_thread;

}  // namespace

void mark_main_thread() { main_thread = std::this_thread::get_id(); }

void run_on_main_thread(std::function<void()> fn) {
  if (std::this_thread::get_id() == main_thread) {
    fn();
    return;
  }
  // An idle source rather than g_main_context_invoke: once the loop has ended nobody owns
  // the context, and invoke would then run `fn` right here on the worker.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace varno::gtk

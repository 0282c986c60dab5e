#pragma once

#include <functional>

namespace varno::gtk {

// Runs `fn` on the GTK main thread: at once when called there, else from the main loop.
void run_on_main_thread(std::function<void()> fn);

}  // namespace varno::gtk

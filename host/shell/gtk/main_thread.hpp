#pragma once

#include <functional>

namespace varno::gtk {

// Records the calling thread as the one that runs GTK's main loop.
void mark_main_thread();

// Runs `fn` on the GTK main thread: at once when called there, else queued for the main
// loop. Never on the calling worker, not even once the loop has ended.
void run_on_main_thread(std::function<void()> fn);

}  // namespace varno::gtk

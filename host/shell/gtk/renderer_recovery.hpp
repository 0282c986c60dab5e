#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <memory>

#include "host/shell/gtk/signal_connection.hpp"
#include "host/shell/gtk/window_lease.hpp"

namespace varno::gtk {

// The renderer's recent crashes: a crash loop is the third within a minute.
class CrashCount {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kLoop = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Records a crash at `now`; true when it completes a loop.
  bool crash_loops(Clock::time_point now);
  void reset() { recent_.clear(); }

 private:
  std::deque<Clock::time_point> recent_;
};

// What brings the page back after its web process died: a reload of the page marked as
// restored (the page then returns to the screen it showed), or, in a crash loop, a native
// message offering "Reload" and "Quit".
struct RendererRecovery {
  std::shared_ptr<MainWindow> main;
  CrashCount crashes;
  // The crash-loop message's answer, while one is shown (destroyed with the window).
  std::unique_ptr<SignalConnection> crash_loop_answer;
};

// The address the page is reloaded at after a crash.
inline constexpr const char* kRestoredPage = "varno-app://main/?restored=1";

std::unique_ptr<SignalConnection> install_renderer_recovery(WebKitWebView* view,
                                                            RendererRecovery* recovery);

}  // namespace varno::gtk

#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/shell/notification.hpp"

namespace varno {

// What the core asks of the platform's window shell. Every request is best effort:
// failures are swallowed by the implementation, never reported to the caller.
class Shell {
 public:
  virtual ~Shell() = default;

  // Broadcasts a host event to every listener in the page. Any thread.
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;

  // Shows, focuses and unminimises the window labelled "main", in that order;
  // does nothing when there is no such window. Any thread.
  virtual void raise_main_window() = 0;

  // Ends the application as closing its one window does. A shell without an application
  // (a test's) has nothing to end. Any thread.
  virtual void quit_app() {}

  // Shows a desktop notification. A shell without an application shows none. Any thread.
  virtual void notify(const Notification&) {}

  // Brings the window forward again after another program took the keyboard (the chat's
  // terminal); where the window manager keeps it behind, a notification whose activation
  // raises it says that the chat is ready. Any thread.
  virtual void present_main_window() {}
};

}  // namespace varno

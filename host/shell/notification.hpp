#pragma once

#include <string>

namespace varno {

// A desktop notification: its texts, and the application action its activation runs,
// "show-chat" or "show-setup" (the window brought forward on that screen).
struct Notification {
  std::string title;
  std::string body;
  std::string action;
};

}  // namespace varno

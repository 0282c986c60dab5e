#pragma once

#include <string>
#include <vector>

#include "host/deep_link_intake.hpp"

namespace varno::testing {

// Writes down every request the core makes of the window shell, in order.
class RecordingShell : public Shell {
 public:
  void emit(const std::string& event, const Json& payload) override {
    calls.push_back("emit " + event + " " + payload.dump());
  }
  void raise_main_window() override { calls.push_back("raise"); }

  std::vector<std::string> calls;
};

// A host with an empty queue and a recording shell.
struct IntakeFixture {
  ChannelState channel;
  PendingDeepLinks links;
  RecordingShell shell;
  Store store;
  HostHandle host{app_config(), channel, links, shell, store};
};

}  // namespace varno::testing

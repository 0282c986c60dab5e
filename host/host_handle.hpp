#pragma once

#include "core/app_config.hpp"
#include "host/managed_state.hpp"
#include "host/shell/shell.hpp"
#include "store/store.hpp"

namespace varno {

// Everything the host supplies to command bodies besides the page's arguments.
struct HostHandle {
  const AppConfig& config;
  ChannelState& channel;
  PendingDeepLinks& deep_links;
  Shell& shell;
  Store& store;
};

}  // namespace varno

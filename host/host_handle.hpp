#pragma once

#include "core/app_config.hpp"
#include "core/places.hpp"
#include "host/managed_state.hpp"
#include "host/shell/shell.hpp"
#include "store/store.hpp"

namespace varno {

// Everything the host supplies to command bodies besides the page's arguments.
struct HostHandle {
  const AppConfig& config;
  const Places& places;
  ChannelState& channel;
  PendingDeepLinks& deep_links;
  Shell& shell;
  Store& store;
};

}  // namespace varno

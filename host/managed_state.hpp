#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "workspace/channel_state.hpp"

namespace varno {

// Accepted deep-link URLs, in arrival order, until the page drains them.
struct PendingDeepLinks {
  std::mutex lock;
  std::vector<std::string> urls;
  // Set when a holder failed mid-update (std::mutex does not remember that by itself);
  // from then on the queue is left alone. See with_pending_links.
  bool poisoned = false;
};

}  // namespace varno

#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace varno {

// Port of the most recently launched chat channel session.
struct ChannelState {
  std::mutex lock;
  std::uint16_t port = 8787;
};

// Accepted deep-link URLs, in arrival order, until the page drains them.
struct PendingDeepLinks {
  std::mutex lock;
  std::vector<std::string> urls;
};

}  // namespace varno

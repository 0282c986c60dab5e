#pragma once

#include <cstdint>
#include <mutex>

#include "shared/constants.hpp"

namespace varno {

// The port the chat channel runs on unless the page names another: the first port of the
// page's range.
constexpr std::uint16_t kDefaultChannelPort = kChannelPortFirst;

// Port of the most recently launched chat channel session.
struct ChannelState {
  std::mutex lock;
  std::uint16_t port = kDefaultChannelPort;
};

}  // namespace varno

#pragma once

#include <cstdint>
#include <mutex>

namespace varno {

// The port the chat channel runs on unless the page names another.
constexpr std::uint16_t kDefaultChannelPort = 8787;

// Port of the most recently launched chat channel session.
struct ChannelState {
  std::mutex lock;
  std::uint16_t port = kDefaultChannelPort;
};

}  // namespace varno

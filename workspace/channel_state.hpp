#pragma once

#include <cstdint>
#include <mutex>

namespace varno {

// The port the chat channel runs on unless the page names another: the first port of the
// page's range (ui/chat/channel_ports.js), which the build passes in.
constexpr std::uint16_t kDefaultChannelPort = VARNO_DEFAULT_CHANNEL_PORT;

// Port of the most recently launched chat channel session.
struct ChannelState {
  std::mutex lock;
  std::uint16_t port = kDefaultChannelPort;
};

}  // namespace varno

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace varno::testing {

// A port on 127.0.0.1 that was free a moment ago, so parallel tests do not collide.
std::uint16_t free_loopback_port();

// Whether anything accepts connections on 127.0.0.1:port.
bool accepts(std::uint16_t port);

// Polls `condition` every 20 ms until it holds or `limit` passes; answers its last value.
// The limit only bounds a broken run: a loaded machine or a sanitizer build may need seconds.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// A WebSocket client for ws://127.0.0.1:<port>/ws. Every wait is bounded: a frame that
// does not come within the limit throws instead of hanging the test.
class ChannelClient {
 public:
  // Throws when the connection or the handshake fails (for instance a refused origin).
  explicit ChannelClient(std::uint16_t port, const std::string& origin = "");
  ~ChannelClient();
  ChannelClient(const ChannelClient&) = delete;
  ChannelClient& operator=(const ChannelClient&) = delete;

  void send_text(const std::string& text);
  void send(const nlohmann::json& frame) { send_text(frame.dump()); }
  void send_binary(const std::string& bytes);

  // The next text frame, parsed.
  nlohmann::json receive(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The next frame of that type; frames of other types before it are skipped.
  nlohmann::json receive_type(std::string_view type,
                              std::chrono::milliseconds limit = std::chrono::seconds(60));

  // The code of the close frame the server sent, once receive has thrown for it.
  std::uint16_t close_code() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varno::testing

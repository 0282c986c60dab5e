#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace varno::companion {

struct ServerOptions {
  std::uint16_t port = 0;                       // 0 lets the system choose
  std::optional<std::filesystem::path> claude;  // none: answer in demo mode
};

// Serves the chat channel at ws://127.0.0.1:<port>/ws until the process is killed.
// Returns an exit status only when the port cannot be taken.
int run_channel_server(const ServerOptions& options);

// Whether a browser page from `origin` (the Origin header, empty when absent) may use the
// channel: pages of other web sites may not, since the channel drives an assistant with
// access to the working folder.
bool is_allowed_origin(std::string_view origin);

}  // namespace varno::companion

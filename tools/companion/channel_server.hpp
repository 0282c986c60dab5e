#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varno::companion {

// The origin of the desktop application's own page.
constexpr std::string_view kAppOrigin = "varno-app://main";

// The environment variable naming one more page origin that may use the channel, for
// browser tests that serve the page from elsewhere. Unset: the application's page only.
constexpr const char* kAllowOriginVariable = "VARNO_COMPANION_ALLOW_ORIGIN";

// A chat remembers only its most recent messages, so a long chat cannot exhaust memory.
constexpr std::size_t kMaxChatMessages = 500;

struct ServerOptions {
  std::uint16_t port = 0;                       // 0 lets the system choose
  std::optional<std::filesystem::path> claude;  // none: answer in demo mode
  std::string extra_origin;                     // one more allowed page origin; empty: none
};

// Serves the chat channel at ws://127.0.0.1:<port>/ws until the process is killed.
// Returns an exit status only when the port cannot be taken.
int run_channel_server(const ServerOptions& options);

// Whether a client sending this Origin header (none: not a browser page) may use the
// channel: only the application's own page or `extra_origin`, compared exactly. Any other
// page (another local server, an extension, a file) could otherwise join a chat, read it
// and have the assistant act on the working folder.
bool is_allowed_origin(std::optional<std::string_view> origin, std::string_view extra_origin);

}  // namespace varno::companion

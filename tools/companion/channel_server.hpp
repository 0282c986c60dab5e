#pragma once

#include <chrono>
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

// How many messages of one chat may wait for their turn to be answered (the one being answered
// aside); one more is refused with an error frame, so no client can queue without end.
constexpr std::size_t kMaxWaitingMessages = 100;

// The longest message a client may send; a longer one ends its connection with close code
// 1009 (message too big) before it is read whole.
constexpr std::size_t kMaxMessageBytes = 1024 * 1024;

// How long a chat outlives its last client: long enough for a restarted page to rejoin it,
// then it is freed with its messages.
constexpr std::chrono::milliseconds kIdleChatLifetime = std::chrono::minutes(10);

// The environment variable that sets another idle chat lifetime, in milliseconds, for tests.
constexpr const char* kIdleChatVariable = "VARNO_COMPANION_IDLE_CHAT_MS";

struct ServerOptions {
  std::uint16_t port = 0;                       // 0 lets the system choose
  std::optional<std::filesystem::path> claude;  // none: answer in demo mode
  std::string extra_origin;                     // one more allowed page origin; empty: none
  std::chrono::milliseconds idle_chat_lifetime = kIdleChatLifetime;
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

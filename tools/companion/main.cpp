// varno: a stand-in for the service's companion tool, serving the chat channel that the
// desktop application's page talks to. For development, tests and the demo only.
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/companion/assistant.hpp"
#include "tools/companion/channel_server.hpp"

namespace {

// The limits quoted in this text (100 waiting messages, 500 kept ones, 1 MiB, 10 minutes) are
// typed by hand and repeat constants in channel_server.hpp, so a change there needs the same
// change here.
constexpr const char* kUsage = R"(usage: varno claude --port N [--no-browser]

Serves a chat channel at ws://127.0.0.1:N/ws for the folder it is started in
(--port 0 lets the system choose; the log names the port). --no-browser is
accepted for compatibility; no browser is ever opened. Logs go to standard
error only.

Answers: when a `claude` command is on PATH, each message is passed to it as
`claude -p --session-id ID -- TEXT` (the chat's first message) or
`claude -p --resume ID -- TEXT` (later ones) in the working folder, and its
output is the reply. Otherwise the reply is a labelled demo-mode sample.

Frames are text frames holding one JSON object with a string "type":
  client -> server
    {"type":"session:create"}             open a new chat for this connection
    {"type":"session:join","chatId":ID}   rejoin an existing chat on this connection
    {"type":"message","text":TEXT}        one user message for the connection's chat
    {"type":"sessions:list"}              ask for the list of chats
  server -> client
    {"type":"sessions:list","sessions":[{"chatId":ID,"messages":COUNT}, ...]}
                                          sent when a connection opens, and on request
    {"type":"session:created","chatId":ID}
    {"type":"session:joined","chatId":ID,"messages":[{"type":"user"|"assistant","text":TEXT}, ...]}
    {"type":"reply","text":MARKDOWN}      exactly one per message taken, in order
    {"type":"error","text":TEXT}          e.g. session:join with an unknown id, or a
                                          message not taken: 100 already wait in its chat
Binary frames, frames that are not JSON objects with a string "type", and
unknown types are ignored. A message over 1 MiB closes the connection with
code 1009 (message too big).

A chat is freed 10 minutes after its last client left, so a restarted page can
rejoin it until then (VARNO_COMPANION_IDLE_CHAT_MS sets another delay in
milliseconds, for tests). Chats keep their last 500 messages.

Browser pages may connect only from the application's own page (Origin
varno-app://main); clients that send no Origin are not browsers and are served. VARNO_COMPANION_ALLOW_ORIGIN names one more
page origin to serve, exactly (e.g. http://127.0.0.1:5173 for browser tests).
)";

// Sends the problem and the full usage text to standard error and returns 2, which main passes on
// as the exit status.
int usage_error(const std::string& problem) {
  std::cerr << "varno: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varno::companion;
  // Help is looked for in every position before anything is validated, so `varno claude --port
  // --help` prints the usage to standard output and exits with 0 instead of failing on the port.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
  if (argc < 2 || std::strcmp(argv[1], "claude") != 0)
    return usage_error("the only sub-command is `claude`");

  ServerOptions options;
  bool have_port = false;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--no-browser") continue;
    // A `--port` in last place has no value to read, so it is refused here; this test is what
    // keeps the `++i` below inside argv.
    if (arg != "--port" || i + 1 == argc)
      return usage_error("unexpected argument " + std::string(arg));
    std::string_view value = argv[++i];
    // The 16-bit target makes from_chars enforce the range: 65535 parses, 65536 is out of range,
    // and "-1" or an empty value is no number. Comparing `end` also refuses trailing text such as
    // "80x".
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.port);
    if (error != std::errc() || end != value.data() + value.size())
      return usage_error("--port takes a number from 0 to 65535");
    // A flag is needed because 0 is both the default and a valid request; the port value alone
    // cannot show whether it was given.
    have_port = true;
  }
  if (!have_port) return usage_error("--port is required");
  options.claude = find_claude();
  // A variable that is set but empty leaves extra_origin empty, the same as when it is unset.
  if (const char* origin = std::getenv(kAllowOriginVariable)) options.extra_origin = origin;
  if (const char* idle = std::getenv(kIdleChatVariable)) {
    std::string_view value = idle;
    long long ms = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // Unlike the origin, a set but empty value is an error, since from_chars finds no digits in
    // it. 0 is accepted; 600000 would equal the default of ten minutes.
    if (error != std::errc() || end != value.data() + value.size() || ms < 0)
      return usage_error(std::string(kIdleChatVariable) + " takes a number of milliseconds");
    options.idle_chat_lifetime = std::chrono::milliseconds(ms);
  }
  return run_channel_server(options);
}

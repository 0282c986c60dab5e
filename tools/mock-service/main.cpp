// mock-service: a stand-in for the service's REST API on loopback, for tests and the demo run.
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tools/mock-service/connection.hpp"
#include "tools/mock-service/mock_state.hpp"

namespace {

// Goes to standard output with status 0 for --help or -h, and to standard error with status 2 when
// an argument is unknown, lacks its value or has one that does not parse.
constexpr const char* kUsage =
    R"(usage: mock-service [--port N] [--approve-after N] [--latest-version V]

Serves the service's REST API on 127.0.0.1 and prints one JSON line on start:
  {"url":"http://127.0.0.1:PORT","port":PORT}
  --port N             port to listen on; 0 (the default) picks a free one
  --approve-after N    device-code polls answered "pending" before "approved" (default 2)
  --latest-version V   version reported by /api/desktop/latest (default 0.6.0)

Every request outside /__mock/ is recorded. It is answered by the newest scripted rule that
matches it, else by the demo data (websites w1..w3, account with devices, brand context,
leaderboard, opportunities, articles and comments, device sign-in, update check; paths under
/api/v1 need any non-empty "Authorization: Bearer" key), else 404 {"error":"Not found"}.

Control API:
  POST /__mock/script    add one rule or an array of rules:
      {"method":"GET",            optional; any method when absent
       "path":"/api/v1/websites", a path with "?" must equal the whole target, one without
                                  matches the path with any query
       "status":200,              default 200
       "json":<any JSON value>,   body sent as JSON (null included), or
       "body":"text", "contentType":"text/html",   a raw body (default text/plain)
       "headers":{"Location":"/x"},
       "delayMs":0,               wait before answering
       "stall":true,              never answer (until /__mock/release or the client leaves)
       "truncate":true,           announce 100 more body bytes than are sent, then close
       "times":1}                 drop the rule after that many uses (default: keep it)
  GET  /__mock/requests  the recorded requests, oldest first:
      [{"method","target","headers":[[name,value],...],"body"}]
  POST /__mock/reset     forget rules and requests, restore the demo data
  POST /__mock/release   end every stalled request by closing its connection
)";

// stoi stops at the first character that is not part of the number, so the end check is what
// refuses "80x": used is 2 and text[2] is 'x'. Text without a number, or one too big for int,
// makes stoi throw, which also becomes false. After trailing characters out has already been
// overwritten, so a caller must not use it on false.
bool parse_int(const char* text, int& out) {
  try {
    std::size_t used = 0;
    out = std::stoi(text, &used);
    return text[used] == '\0';
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  mock::DemoOptions demo;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      // The value is consumed inside the condition by ++i, which is why this branch and the next
      // have empty bodies. has_value is tested first, so argv is not read past its end. A value
      // that fails to parse or is out of range falls through the other names to the usage text.
      return 0;
    } else if (arg == "--port" && has_value && parse_int(argv[++i], port) && port >= 0 &&
               port <= 65535) {
    } else if (arg == "--approve-after" && has_value && parse_int(argv[++i], demo.approve_after)) {
    } else if (arg == "--latest-version" && has_value) {
      demo.latest_version = argv[++i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  // By default SIGPIPE ends the process, so a client that hangs up during a reply could take the
  // other connections down with it. Ignored, such a write just returns an error.
  signal(SIGPIPE, SIG_IGN);

  using tcp = boost::asio::ip::tcp;
  boost::asio::io_context io;
  tcp::acceptor acceptor(
      io, {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  // With port 0 the system picks the port, so the real number has to be read back from the
  // listening socket.
  const unsigned short bound = acceptor.local_endpoint().port();
  // Printed once the acceptor is listening, so whoever reads this line can connect at once.
  // std::endl flushes, which matters when standard output is a pipe.
  std::cout << nlohmann::json{{"url", "http://127.0.0.1:" + std::to_string(bound)}, {"port", bound}}
            << std::endl;

  // The detached threads hold a reference to this object. It stays valid because the loop below
  // has no way out.
  mock::MockState state(demo);
  for (;;) {
    tcp::socket socket(io);
    boost::system::error_code ec;
    acceptor.accept(socket, ec);
    if (ec) continue;
    // A thread for each connection lets a delayed or stalled reply wait without holding up other
    // clients. std::ref is needed because std::thread copies its arguments and all connections
    // must share one state.
    std::thread(mock::serve_connection, std::move(socket), std::ref(state)).detach();
  }
}

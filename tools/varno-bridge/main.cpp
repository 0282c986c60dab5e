// varno-bridge: the host's command table without a window, for tests and tools.
//   varno-bridge --stdio                 JSON lines on standard input and output
//   varno-bridge --serve [--port N]      the page in a browser, plus the lines of --stdio
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "core/app_config.hpp"
#include "core/file_io.hpp"
#include "core/places.hpp"
#include "host/composition.hpp"
#include "tools/varno-bridge/line_protocol.hpp"
#include "tools/varno-bridge/page_server.hpp"
#include "tools/varno-bridge/scripted_dialogs.hpp"

namespace {

using namespace varno;

constexpr const char* kUsage =
    "usage: varno-bridge --stdio\n"
    "       varno-bridge --serve [--port N]\n"
    "\n"
    "  --stdio  read request lines on standard input and answer on standard output, in\n"
    "           completion order; at the end of input wait for calls in flight, exit 0.\n"
    "             {\"id\",\"cmd\",\"args\"}   a command or a platform operation (\"shell:open\")\n"
    "                                  -> {\"id\",\"ok\"} or {\"id\",\"err\"}\n"
    "             {\"id\",\"deepLink\"}       hand a link to deep-link intake\n"
    "             {\"id\",\"dialogAnswer\"}   a path, an array of paths or null (cancel): the\n"
    "                                  answer of the next open or save dialog -> {\"id\",\"ok\"}\n"
    "           Host events are printed as {\"event\",\"payload\"} lines; each dialog the page\n"
    "           opens as {\"dialog\",\"options\"} (\"message\" too for message boxes, which are\n"
    "           dismissed at once). An open or save dialog waits for its answer.\n"
    "           quit_app and present_window print {\"quit\":true} and {\"present\":true}; each\n"
    "           notification goes to standard error as\n"
    "             {\"notification\":{\"title\",\"body\",\"action\"}}\n"
    "  --serve  also serve the embedded page on http://127.0.0.1:N (N free unless --port)\n"
    "           with the bridge over a WebSocket; first prints\n"
    "             {\"event\":\"serving\",\"payload\":{\"url\":\"http://127.0.0.1:N/?token=...\"}}\n"
    "           Host events also go to every connected page. Serves until the end of\n"
    "           standard input (keep it open) or SIGINT/SIGTERM.\n";

// Flushed line by line so that a reader on a pipe sees an answer at once. It takes no lock itself;
// LineWriter serializes the calls.
void print_line(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The order of the locals matters: host is given shell and dialogs, and these write to out, so
// they are built before it and destroyed after it.
int run_stdio() {
  LineWriter out(print_line);
  LineProtocolShell shell(out);
  ScriptedDialogs dialogs([&out](const Json& m) { out.write(m); });
  HostParts host(shell, dialogs, places_from_environment());
  LineProtocol protocol(host.dispatcher, host.platform, dialogs, out);

  std::string line;
  while (std::getline(std::cin, line)) protocol.handle_line(line);
  // The end of input does not cancel commands in flight. Waiting here lets their answers be
  // printed while the objects they use still exist.
  host.runtime.wait_idle();
  return 0;
}

// Runs the server on the calling thread and reads request lines on a second one. The end of input
// stops the server and shuts down in order, while a signal leaves the process directly.
int run_serve(std::uint16_t port) {
  LineWriter out(print_line);
  PageServer* pages = nullptr;  // set before any event can be emitted
  // Captures the variable and not its value: the shell is needed to build the host, and the host
  // to build the server, so the pointer can be filled in only later.
  LineProtocolShell shell(out, [&pages](const std::string& event, const Json& payload) {
    pages->broadcast(event, payload);
  });
  ScriptedDialogs dialogs([&out](const Json& m) { out.write(m); });
  HostParts host(shell, dialogs, places_from_environment());
  LineProtocol protocol(host.dispatcher, host.platform, dialogs, out);
  PageServer server(port, host.places.service_origin,
                    [&host](const std::string& name, const Json& args, Reply reply) {
                      host.page_call(name, args, std::move(reply));
                    });
  pages = &server;
  // The constructor has already bound the port and started listening, so the URL can be used as
  // soon as it is printed, even though run() comes later.
  out.write_event("serving", Json{{"url", server.url()}});

  std::thread input([&] {
    std::string line;
    while (std::getline(std::cin, line)) protocol.handle_line(line);
    // Makes server.run() return false on the main thread.
    server.stop();
  });
  if (server.run()) {
    // A signal: the input thread may be blocked in a read that nothing will end.
    std::cout.flush();
    // Skips destructors. Returning normally would destroy a std::thread that is still joinable,
    // which calls std::terminate, and joining it could block for good.
    std::_Exit(0);
  }
  // Here run() ended because the input thread called stop(), so the join is short. The wait that
  // follows keeps server and host alive until running commands are done.
  input.join();
  host.runtime.wait_idle();
  return 0;
}

// from_chars reads into 16 bits without a sign, so "65536" is out of range and "-1" is no number.
// "80x" stops before the end and is refused too. "0" is valid and asks for a free port.
std::optional<std::uint16_t> parse_port(const char* text) {
  std::uint16_t port = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, port);
  if (ec != std::errc() || ptr != end || ptr == text) return std::nullopt;
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  ignore_file_size_signal();
  if (argc == 2 && std::strcmp(argv[1], "--stdio") == 0) return run_stdio();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0) {
    // Starts at 0, a free port, for a plain --serve. A bad number makes it empty, which leads to
    // the usage text and status 2, as does --port without a value.
    std::optional<std::uint16_t> port = 0;
    if (argc == 4 && std::strcmp(argv[2], "--port") == 0) port = parse_port(argv[3]);
    if (port && (argc == 2 || argc == 4)) {
      try {
        // A port already in use makes the PageServer constructor throw. That happens before the
        // input thread starts, so the stack can unwind to the handler below.
        return run_serve(*port);
      } catch (const std::exception& e) {
        std::cerr << "varno-bridge: cannot serve: " << e.what() << '\n';
        return 1;
      }
    }
  }
  std::cerr << kUsage;
  return 2;
}

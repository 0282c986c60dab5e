// varno-bridge: the host's command table without a window, for tests and tools.
//   varno-bridge --stdio   JSON lines on standard input and output
#include <cstring>
#include <iostream>
#include <string>

#include "host/app_config.hpp"
#include "host/dispatcher.hpp"
#include "host/managed_state.hpp"
#include "tools/varno-bridge/line_protocol.hpp"

namespace {

constexpr const char* kUsage =
    "usage: varno-bridge --stdio\n"
    "  --stdio  read {\"id\",\"cmd\",\"args\"} or {\"id\",\"deepLink\"} lines on standard input;\n"
    "           answer {\"id\",\"ok\"} or {\"id\",\"err\"} lines and print host events as\n"
    "           {\"event\",\"payload\"} lines on standard output, in completion order.\n";

int run_stdio() {
  using namespace varno;
  ChannelState channel;
  PendingDeepLinks deep_links;
  LineProtocolShell shell;
  HostHandle host{app_config(), channel, deep_links, shell};
  TaskRuntime runtime;
  Dispatcher dispatcher(host, runtime);
  LineProtocol protocol(dispatcher, host, [](const std::string& line) {
    std::cout << line << '\n' << std::flush;
  });
  shell.attach(&protocol);

  std::string line;
  while (std::getline(std::cin, line)) protocol.handle_line(line);
  runtime.wait_idle();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--stdio") == 0) return run_stdio();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}

// varno-bridge --serve as a browser meets it: the page only for the token in its address,
// and an accept loop that rests, instead of spinning, while the process is out of descriptors.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/line_child.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A connected loopback socket, closed with the object; reads give up after 30 s.
class Connection {
 public:
  explicit Connection(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to the served page");
  }
  ~Connection() { close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string body;
};

HttpAnswer http_get(std::uint16_t port, const std::string& target) {
  Connection connection(port);
  const std::string request = "GET " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  send(connection.fd(), request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  char buffer[65536];
  for (ssize_t n; (n = recv(connection.fd(), buffer, sizeof buffer, 0)) > 0;)
    response.append(buffer, static_cast<std::size_t>(n));
  HttpAnswer answer;
  const auto head_end = response.find("\r\n\r\n");
  if (!response.starts_with("HTTP/1.1 ") || head_end == std::string::npos) return answer;
  answer.status = std::stoi(response.substr(9, 3));
  answer.body = response.substr(head_end + 4);
  return answer;
}

struct Serving {
  std::uint16_t port = 0;
  std::string token;
};

// The address of the first line: http://127.0.0.1:PORT/?token=TOKEN
Serving read_serving(testing::LineChild& bridge) {
  const std::optional<std::string> line = bridge.read_line(60s);
  if (!line) throw std::runtime_error("varno-bridge --serve did not say where it serves");
  const std::string url = Json::parse(*line)["payload"]["url"].get<std::string>();
  const auto port_at = url.rfind(':') + 1, path_at = url.find('/', port_at);
  return {static_cast<std::uint16_t>(std::stoi(url.substr(port_at, path_at - port_at))),
          url.substr(url.find("token=") + 6)};
}

TEST(PageServer, ServesThePageOnlyForItsTokenAndThePageFilesWithout) {
  testing::ProgramHome home;
  testing::LineChild bridge({VARNO_BRIDGE_BIN, "--serve"});
  const Serving served = read_serving(bridge);
  const std::string& token = served.token;
  std::string upper = token;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  struct Case {
    std::string target;
    int status;
    bool page;  // the page itself, carrying the token
  };
  const Case cases[] = {
      {"/?token=" + token, 200, true},
      {"/index.html?token=" + token, 200, true},
      {"/?x=1&token=" + token, 200, true},
      {"/", 403, false},
      {"/index.html", 403, false},
      {"/?token=", 403, false},
      {"/?token=wrong", 403, false},
      {"/?token=" + token.substr(0, token.size() - 1), 403, false},
      {"/?token=" + token + "0", 403, false},
      {"/?token=" + upper, 403, false},
      {"/?Token=" + token, 403, false},
      {"/?xtoken=" + token, 403, false},
      // What the page loads goes on without the token, as its module imports send none.
      {"/main.js", 200, false},
      {"/chat/session.js", 200, false},
      {"/styles.css", 200, false},
      {"/__varno/bridge.js", 200, false},
      {"/no-such-file.js", 404, false},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = http_get(served.port, c.target);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.body.find(token) != std::string::npos, c.page) << c.target;
    EXPECT_EQ(answer.body.find("<html") != std::string::npos, c.page) << c.target;
    if (c.status == 403) {
      EXPECT_EQ(answer.body, "forbidden\n") << c.target;
    }
  }
}

std::size_t open_descriptors(pid_t pid) {
  const fs::path folder = "/proc/" + std::to_string(pid) + "/fd";
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// CPU time (user and system, all threads, in clock ticks) and the times the main thread,
// which runs the server, went to sleep of its own accord.
struct ProcessTimes {
  long cpu_ticks = 0;
  long sleeps = 0;
};

ProcessTimes process_times(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  ProcessTimes times;
  std::ifstream stat(proc + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the name
  std::string field;
  for (int i = 3; i <= 13; ++i) fields >> field;  // state .. cmajflt
  long user = 0, system = 0;
  fields >> user >> system;
  times.cpu_ticks = user + system;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) times.sleeps = std::stol(line.substr(24));
  return times;
}

// Connections past the descriptor limit wait in the listen queue, which keeps the listening
// socket ready: a loop that tried again at once would never sleep and burn a core.
TEST(PageServer, RestsWhileOutOfDescriptorsAndServesAgainOnceSomeAreFree) {
#if defined(__SANITIZE_ADDRESS__)
  // The undefined-behaviour checks of this build test whether memory is readable through a
  // pipe: in a process out of descriptors they cannot, report a false invalid vptr and end
  // the bridge. The release and ThreadSanitizer builds run this test.
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
  constexpr std::size_t kLimit = 40;
  testing::ProgramHome home;
  testing::LineChild bridge({"/bin/sh", "-c",
                             "ulimit -n " + std::to_string(kLimit) + " && exec \"$0\" --serve",
                             VARNO_BRIDGE_BIN});
  const Serving served = read_serving(bridge);
  std::vector<std::unique_ptr<Connection>> held;
  for (std::size_t i = 0; i < 2 * kLimit; ++i)
    held.push_back(std::make_unique<Connection>(served.port));
  ASSERT_TRUE(testing::eventually([&] { return open_descriptors(bridge.pid()) == kLimit; }));

  const ProcessTimes before = process_times(bridge.pid());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(testing::eventually([&] {
    return process_times(bridge.pid()).sleeps >= before.sleeps + 10;
  })) << "the server never slept while out of descriptors";
  const ProcessTimes after = process_times(bridge.pid());
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpu = static_cast<double>(after.cpu_ticks - before.cpu_ticks) /
                     static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_LT(cpu, 0.25 * wall) << cpu << " s of CPU in " << wall << " s";

  held.clear();
  EXPECT_EQ(http_get(served.port, "/main.js").status, 200);
}

}  // namespace
}  // namespace varno

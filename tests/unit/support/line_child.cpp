/*
 * Talks to a child process line by line through pipes. Output is read in blocks and gathered in
 * pending_, from which read_line cuts one line at a time, so text beyond the first line feed waits
 * there for the next call.
 */
#include "tests/unit/support/line_child.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/unit/support/process_runner.hpp"

namespace varno::testing {

LineChild::LineChild(const std::vector<std::string>& argv)
    : child_(start_child(argv, {.in = Stream::Pipe, .out = Stream::Pipe, .err = Stream::Null})) {
  signal(SIGPIPE, SIG_IGN);  // writing to a killed child must fail, not end the test
}

void LineChild::send(const std::string& line) {
  std::string data = line + "\n";
  std::string_view rest = data;
  // A pipe may take only part of the data, so the rest is written again until nothing is left.
  while (!rest.empty()) {
    ssize_t n = write(child_.in(), rest.data(), rest.size());
    if (n < 0) throw std::runtime_error("the child no longer reads its input");
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

std::optional<std::string> LineChild::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked at before polling, because one read may have brought several lines.
    if (size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{child_.out(), POLLIN, 0};
    // Timeouts and interrupted polls both go round again, where the deadline decides.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(child_.out(), buffer, sizeof buffer);
    // Text left in pending_ without a line feed is not returned at end of output.
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

void LineChild::kill_now() {
  child_.send_signal(SIGKILL);
  child_.wait();
}

}  // namespace varno::testing

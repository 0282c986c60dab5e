#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace varno::testing {

// A child program spoken to in lines over its standard input and output, for tests that
// wait for each answer or end the child at a moment of their choosing. Standard error is
// discarded. The child is killed when the object goes away.
class LineChild {
 public:
  explicit LineChild(const std::vector<std::string>& argv);
  ~LineChild();
  LineChild(const LineChild&) = delete;
  LineChild& operator=(const LineChild&) = delete;

  void send(const std::string& line);  // the line feed is added
  // The next whole output line, or nothing at end of output or after `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  // SIGKILL, then reaps the child.
  void kill_now();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace varno::testing

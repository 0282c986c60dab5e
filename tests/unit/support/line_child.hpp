#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/child_process.hpp"

namespace varno::testing {

// A child program spoken to in lines over its standard input and output, for tests that
// wait for each answer or end the child at a moment of their choosing. Standard error is
// discarded. The child is killed when the object goes away.
class LineChild {
 public:
  explicit LineChild(const std::vector<std::string>& argv);

  void send(const std::string& line);  // the line feed is added
  // The next whole output line, or nothing at end of output or after `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  // SIGKILL, then reaps the child.
  void kill_now();
  pid_t pid() const { return child_.pid(); }

 private:
  ChildProcess child_;
  std::string pending_;
};

}  // namespace varno::testing

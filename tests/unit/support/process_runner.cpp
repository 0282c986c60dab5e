/*
 * Starts programs for tests, either run to their end with output collected or left running as a
 * child, and turns a failed start into an exception.
 */
#include "tests/unit/support/process_runner.hpp"

#include <stdexcept>

#include "core/program_output.hpp"
#include "tests/unit/support/files.hpp"

namespace varno::testing {

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
  Result<ProgramOutput> run = run_for_output(argv, {.input = input, .err = Stream::Pipe});
  if (!run) throw std::runtime_error("cannot start " + argv[0] + ": " + run.error());
  return {run->exit_status, std::move(run->out), std::move(run->err)};
}

ChildProcess start_child(const std::vector<std::string>& argv, const ChildOptions& options) {
  Result<ChildProcess> child = ChildProcess::start(argv, options);
  if (!child) throw std::runtime_error("cannot start " + argv[0] + ": " + child.error());
  return std::move(child).value();
}

bool is_running(pid_t pid) {
  // The name is in parentheses and may hold blanks; the state follows the last ')'.
  std::string all;
  try {
    all = read_text("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    // A stat file that cannot be read is taken to mean that the process is gone.
    return false;
  }
  auto close = all.rfind(')');
  // In "42 (a) b) S 1" the last ')' is the one after b, and the state S stands two characters on.
  // Text too short to hold a state counts as not running.
  return close != std::string::npos && all.size() > close + 2 && all[close + 2] != 'Z';
}

}  // namespace varno::testing

#include "tests/unit/support/process_runner.hpp"

#include <stdexcept>

#include "core/program_output.hpp"

namespace varno::testing {

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
  ProgramOutput run = run_for_output(argv, {.input = input, .err = Stream::Pipe});
  if (!run.started()) throw std::runtime_error("cannot start " + argv[0]);
  return {run.exit_status, std::move(run.out), std::move(run.err)};
}

}  // namespace varno::testing

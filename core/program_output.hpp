#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varno {

struct ProgramOutput {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;
};

// Runs argv[0] (looked up on PATH, no shell) with the process's environment and waits for
// it to end, collecting its standard output; its standard error is captured and dropped,
// its standard input is empty. Nothing when the program cannot be started.
std::optional<ProgramOutput> run_for_output(const std::vector<std::string>& argv);

}  // namespace varno

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace varno::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program with `input` on its standard input and collects both output streams.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input);

// Whether the process exists and has not ended (a zombie counts as ended).
bool is_running(pid_t pid);

}  // namespace varno::testing

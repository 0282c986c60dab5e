#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/child_process.hpp"

namespace varno::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program with `input` on its standard input and collects both output streams.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input);

// The child started, or an exception that names the program and why it could not start.
ChildProcess start_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Whether the process exists and has not ended (a zombie counts as ended).
bool is_running(pid_t pid);

}  // namespace varno::testing

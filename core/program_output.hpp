#pragma once

#include <string>
#include <vector>

#include "core/child_process.hpp"

namespace varno {

struct ProgramOutput {
  // Its exit status, or 128 + the number of the signal that ended it.
  int exit_status = -1;
  std::string out;
  std::string err;  // when standard error was captured
};

struct RunOptions {
  std::string input = {};     // the program's standard input; empty: none (/dev/null)
  Stream err = Stream::Null;  // Pipe captures standard error into ProgramOutput::err
};

// Runs argv[0] as a ChildProcess and waits for it to end, feeding it `input` and collecting
// its standard output. A child that stops reading its input early gets no more of it.
// Fails only when the program could not be started (ChildProcess::start).
Result<ProgramOutput> run_for_output(const std::vector<std::string>& argv,
                                     const RunOptions& options = {});

}  // namespace varno

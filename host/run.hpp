#pragma once

namespace varno {

// The application: starts the host and its window and runs until the window closes.
// Answers the process exit status; 101 when the window shell cannot be built or run.
int run(int argc, char** argv);

}  // namespace varno

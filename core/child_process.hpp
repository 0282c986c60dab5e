#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace varno {

struct Spawned {
  pid_t pid = -1;
  std::string error;  // the system's description when the program could not be started
  explicit operator bool() const { return pid > 0; }
};

enum class SessionMode {
  Inherit,  // the child stays in the host's session and process group
  Own,      // the child leads a new session, so signals aimed at the host's terminal or
            // process group (Ctrl-C, hang-up) never reach it and it outlives the host
};

// Starts argv[0] (looked up on PATH) with the given arguments, no shell, inheriting
// the standard streams, and returns without waiting. A background thread reaps the
// child when it ends so no zombie is left behind.
Spawned spawn_detached(const std::vector<std::string>& argv,
                       SessionMode session = SessionMode::Inherit);

}  // namespace varno

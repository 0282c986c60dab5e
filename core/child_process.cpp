#include "core/child_process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "core/os_error.hpp"

extern char** environ;

namespace varno {

Spawned spawn_detached(const std::vector<std::string>& argv, SessionMode session) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (session == SessionMode::Own) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  // Only the standard streams pass on: a detached program (a terminal and the session in
  // it) outlives us and must not hold our sockets or pipes open.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return {.pid = -1, .error = os_error_text(rc)};

  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {.pid = pid, .error = {}};
}

}  // namespace varno

#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace varno {

// Where one of a child's standard streams goes.
enum class Stream {
  Inherit,  // the host's own
  Null,     // /dev/null
  Pipe,     // a pipe; the ChildProcess holds the host's end
};

struct ChildOptions {
  Stream in = Stream::Inherit;
  Stream out = Stream::Inherit;
  Stream err = Stream::Inherit;
  // When set, standard error is appended to this file (created owner-only) instead.
  std::optional<std::filesystem::path> err_file = std::nullopt;
  std::optional<std::filesystem::path> working_dir = std::nullopt;
  // The child leads a new session, so signals aimed at the host's terminal or process group
  // (Ctrl-C, hang-up) never reach it.
  bool own_session = false;
  // What the destructor sends a child that still runs and was not detached before reaping
  // it; 0 waits for the child to end by itself.
  int stop_signal = SIGKILL;
};

// Keeps the variable `name` out of the environment of every child started from now on: for
// settings the process makes for itself (a library's switch) that programs it starts must not
// inherit. Call at start-up, before any child is started.
void withhold_from_children(std::string name);

// One child process: argv[0] (looked up on PATH unless it holds a slash) with the given
// arguments, no shell, the process's environment (less what is withheld), and no descriptor of ours but the
// standard streams asked for. Unless detached it is stopped (see ChildOptions) and reaped
// when the object goes, so no child outlives its owner by accident and no zombie is left.
class ChildProcess {
 public:
  // The running child, or why it could not be started (the system's error, os_failure).
  static Result<ChildProcess> start(const std::vector<std::string>& argv,
                                    const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The host's ends of the pipes asked for, else -1. They close with the object.
  int in() const { return in_; }
  int out() const { return out_; }
  int err() const { return err_; }
  // Ends the child's input; drops its output.
  void close_in();
  void close_out();

  // Waits until the child ends: its exit status, or 128 + the number of the signal that
  // ended it. Answers the same again when called again.
  int wait();
  // Sends `signal` to a child not yet reaped.
  void send_signal(int signal);
  // Lets the child run on by itself (a chat session outlives the app); a background thread
  // reaps it when it ends. The pipes close.
  void detach();

 private:
  ChildProcess() = default;
  void close_pipes();

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  int stop_signal_ = SIGKILL;
  std::optional<int> status_;
};

enum class SessionMode {
  Inherit,  // the child stays in the host's session and process group
  Own,      // the child leads a new session and outlives the host (see ChildOptions)
};

// Starts a program that runs on by itself, inheriting the standard streams, and returns
// without waiting (a ChildProcess, detached at once): its pid, or why it could not start.
Result<pid_t> spawn_detached(const std::vector<std::string>& argv,
                             SessionMode session = SessionMode::Inherit);

}  // namespace varno

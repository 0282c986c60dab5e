/*
 * Starts programs with posix_spawnp and owns them until they are reaped. start() turns the options
 * into file actions, which the child carries out in the order they were added, and keeps the
 * host's pipe ends. A positive pid_ with no status_ marks a child still to be reaped; wait(), the
 * destructor and the thread made by detach() each do that through reap(). The withheld names sit
 * in one process-wide list without a lock, which every start() reads.
 */
#include "core/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "core/os_error.hpp"

extern char** environ;

namespace varno {

namespace {

// Blocks until the child ends, waiting again when a signal interrupts waitpid. Exit status 3 gives
// 3, death by SIGKILL (9) gives 137, and a failed waitpid gives -1.
int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The reset to -1 makes a repeated close do nothing; the old number may by then belong to another
// open file.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The child's side of one standard stream; `host_end` receives our end of a pipe.
int add_stream(posix_spawn_file_actions_t& actions, Stream stream, int target, int& host_end,
               std::vector<int>& child_ends) {
  if (stream == Stream::Null) {
    return posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                            target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  if (stream == Stream::Pipe) {
    int fds[2];
    // Close-on-exec keeps both ends out of programs that other threads start meanwhile. The copy
    // that dup2 puts on the standard stream does not carry the flag, so this child keeps it.
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    const bool child_reads = target == STDIN_FILENO;
    host_end = child_reads ? fds[1] : fds[0];
    child_ends.push_back(child_reads ? fds[0] : fds[1]);
    return posix_spawn_file_actions_adddup2(&actions, child_ends.back(), target);
  }
  return 0;
}

std::vector<std::string>& withheld_names() {
  static std::vector<std::string> names;
  return names;
}

// The '=' test demands the whole name: with PATH withheld, PATH=/bin is dropped but PATHS=/bin
// stays.
bool is_withheld(const char* entry) {
  for (const auto& name : withheld_names())
    if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
      return true;
  return false;
}

// The environment a child starts with: ours, less the withheld variables. Pointers into
// `environ`, valid while nothing changes the environment.
std::vector<char*> child_environment() {
  std::vector<char*> entries;
  for (char** entry = environ; *entry; ++entry)
    if (!is_withheld(*entry)) entries.push_back(*entry);
  entries.push_back(nullptr);
  return entries;
}

}  // namespace

void withhold_from_children(std::string name) { withheld_names().push_back(std::move(name)); }

Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                         const ChildOptions& options) {
  ChildProcess child;
  child.stop_signal_ = options.stop_signal;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The host ignores SIGXFSZ (ignore_file_size_signal), and an ignored signal stays ignored
  // across exec: the child gets the default action back.
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &default_signals);
  posix_spawnattr_setflags(
      &attr,
      static_cast<short>(POSIX_SPAWN_SETSIGDEF | (options.own_session ? POSIX_SPAWN_SETSID : 0)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::vector<int> child_ends;
  // An empty argv is refused here because args[0] would be null. From here the first error in rc
  // skips the remaining set-up and the spawn, while the clean-up below still runs.
  int rc = argv.empty() ? EINVAL : 0;
  if (rc == 0) rc = add_stream(actions, options.in, STDIN_FILENO, child.in_, child_ends);
  if (rc == 0) rc = add_stream(actions, options.out, STDOUT_FILENO, child.out_, child_ends);
  if (rc == 0 && options.err_file) {
    rc = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.err_file->c_str(),
                                          O_WRONLY | O_CREAT | O_APPEND, 0600);
  } else if (rc == 0) {
    rc = add_stream(actions, options.err, STDERR_FILENO, child.err_, child_ends);
  }
  if (rc == 0 && options.working_dir)
    rc = posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());
  // Only the standard streams pass on: a child that outlives us (a terminal and the session
  // in it) must not hold our sockets or pipes open, whoever opened them without
  // close-on-exec.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<char*> environment = child_environment();
  if (rc == 0)
    rc = posix_spawnp(&child.pid_, args[0], &actions, &attr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child has its own copies by now. If the host kept the write end of the child's output, a
  // reader of out() would never see end of file.
  for (int fd : child_ends) ::close(fd);
  if (rc != 0) {
    // Keeps the destructor from signalling or waiting for a process that was never started.
    child.pid_ = -1;
    return os_failure(rc);  // the pipes close with `child`
  }
  return child;
}

// The pipes close before the wait, so a child reading its input until the end can finish even when
// stop_signal_ is 0. Once status_ is set the pid may belong to another process, so it is left
// alone.
ChildProcess::~ChildProcess() {
  close_pipes();
  if (pid_ <= 0 || status_) return;
  if (stop_signal_ != 0) ::kill(pid_, stop_signal_);
  reap(pid_);
}

// The source gives up its pid and descriptors, so its destructor stops and closes nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      stop_signal_(other.stop_signal_),
      status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Takes over the child held so far; it is stopped and reaped when this block ends, so the
    // assignment can block.
    ChildProcess gone(std::move(*this));
    pid_ = std::exchange(other.pid_, -1);
    in_ = std::exchange(other.in_, -1);
    out_ = std::exchange(other.out_, -1);
    err_ = std::exchange(other.err_, -1);
    stop_signal_ = other.stop_signal_;
    status_ = other.status_;
  }
  return *this;
}

void ChildProcess::close_in() { close_fd(in_); }

void ChildProcess::close_out() { close_fd(out_); }

void ChildProcess::close_pipes() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
}

int ChildProcess::wait() {
  // A reaped child cannot be waited for twice, so the first answer is kept. Without a pid or a
  // status the answer is -1.
  if (!status_) status_ = pid_ > 0 ? reap(pid_) : -1;
  return *status_;
}

void ChildProcess::send_signal(int signal) {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

void ChildProcess::detach() {
  close_pipes();
  if (pid_ <= 0 || status_) return;
  // The thread gets a copy of the pid because this object may be gone before the child ends.
  std::thread([pid = pid_] { reap(pid); }).detach();
  pid_ = -1;
}

Result<pid_t> spawn_detached(const std::vector<std::string>& argv, SessionMode session) {
  Result<ChildProcess> child =
      ChildProcess::start(argv, {.own_session = session == SessionMode::Own});
  if (!child) return child.reason();
  // Read before detach(), which resets pid_ to -1. Without the detach, the destructor would kill
  // the program on return.
  const pid_t pid = child->pid();
  child->detach();
  return pid;
}

}  // namespace varno

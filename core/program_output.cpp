#include "core/program_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace varno {

namespace {

// Writing to a child that has stopped reading raises SIGPIPE, which would end the host:
// it is blocked on this thread while feeding input, and one raised meanwhile is taken.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlocked() {
    if (!sigismember(&previous_, SIGPIPE)) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipe_, previous_;
};

}  // namespace

Result<ProgramOutput> run_for_output(const std::vector<std::string>& argv,
                                     const RunOptions& options) {
  Result<ChildProcess> started =
      ChildProcess::start(argv, {.in = options.input.empty() ? Stream::Null : Stream::Pipe,
                                 .out = Stream::Pipe,
                                 .err = options.err});
  if (!started) return started.reason();
  ChildProcess& child = *started;
  ProgramOutput result;
  // Only once the child runs: it inherits the signal mask of this thread.
  SigpipeBlocked sigpipe;

  // A blocking write of more than the pipe holds would wait for a child that may itself be
  // waiting for us to read its output.
  if (child.in() >= 0) ::fcntl(child.in(), F_SETFL, O_NONBLOCK);
  std::string_view input = options.input;
  bool out_open = true, err_open = child.err() >= 0;
  while (out_open || err_open) {
    pollfd fds[3] = {{out_open ? child.out() : -1, POLLIN, 0},
                     {err_open ? child.err() : -1, POLLIN, 0},
                     {child.in(), POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        (i == 0 ? out_open : err_open) = false;
      else
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
    }
    if (child.in() >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(child.in(), input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // A child that ends or closes its input early simply gets no more of it.
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || input.empty()) child.close_in();
    }
  }
  child.close_in();
  result.exit_status = child.wait();
  return result;
}

}  // namespace varno

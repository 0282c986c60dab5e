#include "workspace/port_clearing.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/program_output.hpp"

namespace varno {

namespace fs = std::filesystem;

namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

// Follows symbolic links, so a link and its target are the same file.
std::optional<FileId> file_id(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<pid_t> port_listeners(std::uint16_t port) {
  Result<ProgramOutput> lsof =
      run_for_output({"lsof", "-ti", "tcp:" + std::to_string(port), "-sTCP:LISTEN"});
  std::vector<pid_t> pids;
  if (!lsof) return pids;
  std::string_view rest = lsof->out;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    pid_t pid = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), pid);
    if (error == std::errc() && end == line.data() + line.size() && pid > 0) pids.push_back(pid);
  }
  return pids;
}

// Closes the descriptor when it goes away.
class Pidfd {
 public:
  // Called by number: glibc 2.36's <sys/pidfd.h> declares its wrappers without C linkage.
  explicit Pidfd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~Pidfd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Pidfd(Pidfd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Pidfd(const Pidfd&) = delete;
  Pidfd& operator=(const Pidfd&) = delete;
  Pidfd& operator=(Pidfd&&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The script an interpreter's command line names: the first argument after argv[0] that is
// not an option, or the one after "--". `cmdline` is /proc's NUL-separated form. Nothing
// when the program comes from elsewhere: "-" is standard input, and an option cluster
// holding `c` (the program text) or `s` (commands from standard input) makes the words
// after it the program's arguments, not its file.
std::optional<std::string_view> script_argument(std::string_view cmdline) {
  std::vector<std::string_view> args;
  while (!cmdline.empty()) {
    std::size_t end = cmdline.find('\0');
    args.push_back(cmdline.substr(0, end));
    cmdline.remove_prefix(end == std::string_view::npos ? cmdline.size() : end + 1);
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      if (i + 1 < args.size()) return args[i + 1];
      break;
    }
    if (arg == "-") break;
    if (!arg.starts_with('-')) return arg;
    if (!arg.starts_with("--") && arg.find_first_of("cs") != std::string_view::npos) break;
  }
  return std::nullopt;
}

// The path a process was started from when that file has since been removed or replaced
// (an update renames a new file over it): /proc names it with " (deleted)" appended.
std::optional<fs::path> replaced_executable(const fs::path& proc) {
  constexpr std::string_view kDeleted = " (deleted)";
  struct stat info {};
  std::error_code error;
  fs::path exe = fs::read_symlink(proc / "exe", error);
  if (error || ::stat((proc / "exe").c_str(), &info) != 0 || info.st_nlink != 0)
    return std::nullopt;
  std::string path = exe.string();
  if (!path.ends_with(kDeleted)) return std::nullopt;
  path.resize(path.size() - kDeleted.size());
  return fs::path(path);
}

// The path after resolving symbolic links.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  fs::path out = fs::canonical(path, error);
  if (error) return std::nullopt;
  return out;
}

}  // namespace

bool process_runs(pid_t pid, const fs::path& program) {
  std::optional<FileId> wanted = file_id(program);
  std::optional<fs::path> wanted_path = resolved(program);
  if (!wanted || !wanted_path) return false;
  const fs::path proc = "/proc/" + std::to_string(pid);
  if (file_id(proc / "exe") == wanted) return true;
  if (replaced_executable(proc) == wanted_path) return true;
  const std::string cmdline = read_all(proc / "cmdline");
  std::optional<std::string_view> script = script_argument(cmdline);
  if (!script) return false;
  // A relative script is relative to the folder the process runs in (/proc's link to it).
  // A script replaced since it started is found alike: its path now leads to the new file.
  return file_id(proc / "cwd" / fs::path(*script)) == wanted;
}

bool tool_listens(std::uint16_t port, const fs::path& tool) {
  const std::vector<pid_t> pids = port_listeners(port);
  return std::ranges::any_of(pids, [&](pid_t pid) { return process_runs(pid, tool); });
}

void kill_tool_listeners(std::uint16_t port, const fs::path& tool,
                         std::chrono::milliseconds wait) {
  // The process is pinned by its descriptor before it is looked at, so a listener that
  // ends and whose id is reused meanwhile cannot get a stranger killed.
  // Binding is far cheaper than lsof, and a free port has no listener to end.
  if (loopback_port_free(port)) return;
  std::vector<Pidfd> killed;
  for (pid_t pid : port_listeners(port)) {
    Pidfd process(pid);
    if (process.fd() < 0 || !process_runs(pid, tool)) continue;
    if (::syscall(SYS_pidfd_send_signal, process.fd(), SIGKILL, nullptr, 0) == 0)
      killed.push_back(std::move(process));
  }
  // A descriptor becomes readable when its process has ended and released its sockets.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (const Pidfd& process : killed) {
    pollfd ended{.fd = process.fd(), .events = POLLIN, .revents = 0};
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      int ready = ::poll(&ended, 1, static_cast<int>(left.count()));
      if (ready != 0 && !(ready < 0 && errno == EINTR)) break;
    }
  }
}

bool loopback_port_free(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  // Connections of an ended server linger in TIME_WAIT; they do not stop a new server
  // that binds the way servers do, with SO_REUSEADDR. A listener still does.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool taken = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
               errno == EADDRINUSE;
  ::close(fd);
  return !taken;
}

}  // namespace varno

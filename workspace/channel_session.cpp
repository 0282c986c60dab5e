#include "workspace/channel_session.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "account/setup_status.hpp"
#include "core/child_process.hpp"
#include "workspace/companion_trust.hpp"
#include "workspace/port_clearing.hpp"
#include "workspace/session_launch_text.hpp"
#include "workspace/terminal_window.hpp"

namespace varno {

namespace {

std::string session_folder(const Places& places, std::optional<std::string> working_dir) {
  if (working_dir) return std::move(*working_dir);
  if (places.home) return places.home->string();
  return "/tmp";
}

}  // namespace

Outcome start_channel_session(const Places& places, ChannelState& channel,
                              std::optional<std::uint16_t> port,
                              std::optional<std::string> working_dir) {
  const std::uint16_t session_port = port.value_or(kDefaultChannelPort);
  std::optional<std::filesystem::path> tool = find_varno_binary(places);
  // A tool that another user could have changed is neither run nor taken for ours.
  std::optional<std::string> refusal;
  if (tool) refusal = companion_refusal(*tool, places.home_base());

  // Only a companion left on the port by an earlier start is ended: any other program
  // there is not ours to kill. The pause lets the killed server release the port. Command
  // bodies run on a pool that adds a thread whenever all are busy, so sleeping here never
  // delays another command.
  const auto pause_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  if (tool && !refusal) kill_tool_listeners(session_port, *tool, std::chrono::seconds(2));
  std::this_thread::sleep_until(pause_end);

  if (!tool) return Outcome::failure("Varno CLI not found. Install it first.");
  if (refusal) return Outcome::failure(*refusal);
  if (!loopback_port_free(session_port))
    return Outcome::failure("Port " + std::to_string(session_port) +
                            " is in use by another program");
  // The line changes folder before starting the tool, so a tool path relative to a
  // relative HOME would name a different file there.
  std::error_code ignored;
  std::filesystem::path absolute_tool = std::filesystem::absolute(*tool, ignored);
  const std::string tool_path = (absolute_tool.empty() ? *tool : absolute_tool).string();

  const std::string line =
      session_launch_line(session_folder(places, std::move(working_dir)), tool_path, session_port);
  if (Result<pid_t> terminal = open_terminal_window(line); !terminal)
    return Error{"Failed to open Terminal: " + terminal.error(), terminal.reason().os_code};

  {
    std::lock_guard hold(channel.lock);
    channel.port = session_port;
  }
  return Outcome::success(session_port);
}

Outcome probe_chat_port(const Places& places, std::uint16_t port) {
  if (loopback_port_free(port)) return Outcome::success("free");
  std::optional<std::filesystem::path> tool = find_varno_binary(places);
  const bool trusted = tool && !companion_refusal(*tool, places.home_base());
  return Outcome::success(trusted && tool_listens(port, *tool) ? "companion" : "other");
}

Outcome check_channel_ready(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Outcome::success(false);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return Outcome::success(connected);
}

}  // namespace varno

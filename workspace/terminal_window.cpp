#include "workspace/terminal_window.hpp"

namespace varno {

// x-terminal-emulator is Debian's choice of the user's terminal; its `-e` takes the
// program and its arguments as separate words, as xterm's and konsole's do.
const std::vector<TerminalEmulator> kTerminalEmulators = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"xterm", "-e"},
};

// A window closes when its program ends; the user's shell taking over keeps what the
// line printed (a missing folder, the tool's last words) on screen.
constexpr std::string_view kThenInteractiveShell = "; exec \"${SHELL:-/bin/sh}\"";

std::vector<std::string> terminal_command(const TerminalEmulator& emulator, std::string_view line) {
  return {std::string(emulator.program), std::string(emulator.run_option), "sh", "-c",
          std::string(line) + std::string(kThenInteractiveShell)};
}

Result<pid_t> open_terminal_window(std::string_view line) {
  std::optional<Error> first_error;
  for (const auto& emulator : kTerminalEmulators) {
    Result<pid_t> started = spawn_detached(terminal_command(emulator, line), SessionMode::Own);
    if (started) return started;
    if (!first_error) first_error = started.reason();
  }
  return first_error.value();
}

}  // namespace varno

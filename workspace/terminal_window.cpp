#include "workspace/terminal_window.hpp"

namespace varno {

// x-terminal-emulator is Debian's choice of the user's terminal; its `-e` takes the
// program and its arguments as separate words, as xterm's and konsole's do.
const std::vector<TerminalEmulator> kTerminalEmulators = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"xterm", "-e"},
};

std::vector<std::string> terminal_command(const TerminalEmulator& emulator, std::string_view line) {
  return {std::string(emulator.program), std::string(emulator.run_option), "sh", "-c",
          std::string(line)};
}

Spawned open_terminal_window(std::string_view line) {
  std::string first_error;
  for (const auto& emulator : kTerminalEmulators) {
    Spawned started = spawn_detached(terminal_command(emulator, line), SessionMode::Own);
    if (started) return started;
    if (first_error.empty()) first_error = started.error;
  }
  return {.pid = -1, .error = first_error};
}

}  // namespace varno

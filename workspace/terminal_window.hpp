#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/child_process.hpp"

namespace varno {

// A terminal emulator and the option after which the rest of its command line is the
// program to run with its arguments.
struct TerminalEmulator {
  std::string_view program;
  std::string_view run_option;
};

// The emulators tried, in order; the first one found on PATH opens the window.
extern const std::vector<TerminalEmulator> kTerminalEmulators;

// The command line that makes `emulator` open a window whose shell runs `line`, then the
// user's interactive shell ($SHELL, else /bin/sh) in its place, so the window stays open
// after the line ends. The line is part of one argument of `sh -c`; no other shell sees it.
std::vector<std::string> terminal_command(const TerminalEmulator& emulator, std::string_view line);

// Opens a new terminal window running `line` in `sh`, without waiting for it. The
// terminal leads its own session, so it and the program in it outlive the host. When
// no emulator can be started, the error is that of the first failed attempt.
Result<pid_t> open_terminal_window(std::string_view line);

}  // namespace varno

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varno {

// `text` as one single-quoted shell word: every inner single quote becomes '\'' (close,
// escaped quote, reopen), so no byte of it is ever interpreted by the shell.
std::string shell_single_quoted(std::string_view text);

// The line a terminal's shell runs: change to the folder and, only if that worked,
// start the companion tool's chat channel on the port. `--` keeps a folder that begins
// with "-" from being read as an option of cd.
std::string session_launch_line(std::string_view folder, std::string_view tool, std::uint16_t port);

// The four-line AppleScript that opens a Terminal window running `launch_line`, for the
// macOS backend: backslashes are doubled first, then double quotes escaped.
std::string terminal_applescript(std::string_view launch_line);

}  // namespace varno

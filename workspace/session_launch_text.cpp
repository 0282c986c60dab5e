/*
 * Builds the text that opens a chat session in a terminal, with two layers of quoting:
 * session_launch_line quotes folder and tool for the shell, and terminal_applescript escapes a
 * finished line for an AppleScript string.
 */
#include "workspace/session_launch_text.hpp"

namespace varno {

std::string shell_single_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string session_launch_line(std::string_view folder, std::string_view tool,
                                std::uint16_t port) {
  return "cd -- " + shell_single_quoted(folder) + " && " + shell_single_quoted(tool) +
         " claude --port " + std::to_string(port) + " --no-browser";
}

std::string terminal_applescript(std::string_view launch_line) {
  std::string escaped;
  // One pass over the input, so a backslash added here is not escaped again: '\'' becomes '\\''.
  for (char c : launch_line) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '"')
      escaped += "\\\"";
    else
      escaped += c;
  }
  return "tell application \"Terminal\"\n"
         "    activate\n"
         "    do script \"" +
         escaped +
         "\"\n"
         "end tell";
}

}  // namespace varno

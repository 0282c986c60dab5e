/*
 * Produces the answer to one chat message, either by running the `claude` program or by composing
 * a sample text. find_claude searches PATH for the program; ask_claude runs it and turns its exit
 * status and output into Markdown plus a flag that says whether the session exists. demo_reply
 * needs no program and builds its text from the message, using the small text helpers in between.
 */
#include "tools/companion/assistant.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

#include "core/program_output.hpp"

namespace varno::companion {

namespace fs = std::filesystem;

std::optional<fs::path> find_claude() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  // An empty entry in PATH means the current folder, so "/usr/bin::/bin" tries "./claude" second.
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / "claude";
    std::error_code unreadable;
    // A folder can pass the X_OK check too, so the file type is tested first. The error_code form
    // makes an unreadable entry count as no match instead of throwing.
    if (fs::is_regular_file(candidate, unreadable) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

namespace {

std::string without_trailing_space(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx): "é" is C3 A9 and counts once.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::size_t words(std::string_view text) {
  std::istringstream in{std::string(text)};
  return static_cast<std::size_t>(
      std::distance(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()));
}

// A code fence longer than any run of backticks inside the text, so the text cannot end it.
std::string fence_for(std::string_view text) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // For a text whose longest run is three backticks the fence has four; three is the least
  // Markdown accepts.
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

std::string first_line_shortened(std::string_view text, std::size_t max_code_points) {
  std::string_view line = text.substr(0, text.find('\n'));
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Only the first byte of a code point is counted and can end the loop, so no character is
    // split: "héllo" with a limit of 3 gives "hél…".
    if ((line[i] & 0xC0) != 0x80 && ++count > max_code_points) return out + "…";
    out += line[i];
  }
  return out;
}

}  // namespace

// Until a run has succeeded, the chat id is passed as a new session id; after that it names the
// session to resume. Both failure paths hand the flag back as received, so a failed first run does
// not make the next message try to resume.
AssistantAnswer ask_claude(const fs::path& claude, const AssistantRequest& request) {
  // `--` ends the options, so a message that begins with "-" stays the prompt.
  // Its error output goes to ours, which is the companion's log.
  Result<ProgramOutput> started = run_for_output(
      {claude.string(), "-p", request.claude_session_started ? "--resume" : "--session-id",
       request.chat_id, "--", request.text},
      {.err = Stream::Inherit});
  if (!started)
    return {
        "**Could not start Claude Code:** " + std::string(std::strerror(started.reason().os_code)),
        request.claude_session_started};
  const ProgramOutput& run = *started;
  if (run.exit_status != 0) {
    std::string text = "**Claude Code failed** (exit status " + std::to_string(run.exit_status) +
                       "). Its messages are in the terminal running `varno`.";
    std::string out = without_trailing_space(run.out);
    if (!out.empty()) text += "\n\n" + out;
    return {text, request.claude_session_started};
  }
  return {without_trailing_space(run.out), true};
}

std::string demo_reply(const AssistantRequest& request) {
  const std::string& text = request.text;
  const std::string fence = fence_for(text);
  // Counts line breaks plus one, so an empty message is one line and a final line break adds
  // another.
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::ostringstream md;
  md << "> **Demo mode**: Claude Code (`claude`) is not on PATH, so this is a sample answer.\n\n"
     << "## Reply " << request.turn << ": " << first_line_shortened(text, 40) << "\n\n"
     << "What this chat has so far:\n\n"
     << "- message number " << request.turn << " of this chat\n"
     << "- chat id `" << request.chat_id << "`\n"
     << "- install Claude Code and start a new session for real answers\n\n"
     << "| Measure | Value |\n"
     << "|---|---|\n"
     << "| Words | " << words(text) << " |\n"
     << "| Characters | " << code_points(text) << " |\n"
     << "| Lines | " << lines << " |\n\n"
     << "Your message as received:\n\n"
     << fence << "text\n"
     << text << "\n"
     << fence;
  return md.str();
}

}  // namespace varno::companion

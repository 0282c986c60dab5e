#include "tools/companion/assistant.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

extern char** environ;

namespace varno::companion {

namespace fs = std::filesystem;

std::optional<fs::path> find_claude() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / "claude";
    std::error_code unreadable;
    if (fs::is_regular_file(candidate, unreadable) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

namespace {

struct RunResult {
  int spawn_error = 0;
  int exit_status = -1;
  std::string out;
};

// Runs the program with stdin from /dev/null, collecting its standard output; its error
// output goes to ours, which is the companion's log.
RunResult run_collecting_output(const std::vector<std::string>& argv) {
  RunResult result;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {.spawn_error = errno, .exit_status = -1, .out = {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // The chat's sockets are not Claude Code's: were they inherited, a page connection would
  // stay open while Claude Code runs after the companion itself has died.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  result.spawn_error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (result.spawn_error == 0) {
    char buffer[65536];
    for (;;) {
      ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n > 0)
        result.out.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        break;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  close(pipe_fds[0]);
  return result;
}

std::string without_trailing_space(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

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
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

std::string first_line_shortened(std::string_view text, std::size_t max_code_points) {
  std::string_view line = text.substr(0, text.find('\n'));
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((line[i] & 0xC0) != 0x80 && ++count > max_code_points) return out + "…";
    out += line[i];
  }
  return out;
}

}  // namespace

AssistantAnswer ask_claude(const fs::path& claude, const AssistantRequest& request) {
  // `--` ends the options, so a message that begins with "-" stays the prompt.
  RunResult run = run_collecting_output(
      {claude.string(), "-p", request.claude_session_started ? "--resume" : "--session-id",
       request.chat_id, "--", request.text});
  if (run.spawn_error != 0)
    return {"**Could not start Claude Code:** " + std::string(std::strerror(run.spawn_error)),
            request.claude_session_started};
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

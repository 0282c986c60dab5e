/*
 * Finds out how far this machine is set up by looking at the file system, the stored key and, for
 * Claude Code, the output of `which`. check_setup joins find_claude_binary, get_api_key and the
 * brand file into one JSON object, while check_companion reports find_varno_binary alone. Nothing
 * is cached here, so a repeated call sees files added or removed since.
 */
#include "account/setup_status.hpp"

#include <sys/stat.h>

#include <vector>

#include "account/api_key.hpp"
#include "core/program_output.hpp"
#include "core/unicode_text.hpp"

namespace varno {

namespace {

// stat follows symbolic links, so a link whose target is gone counts as missing; a folder counts
// as existing.
bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> claude_candidates(const Places& places) {
  std::vector<std::string> candidates;
  if (const auto& home = places.home) {
    std::string base = utf8_lossy(home->string());
    candidates.push_back((std::filesystem::path(base) / ".local/bin/claude").string());
    candidates.push_back((std::filesystem::path(base) / ".claude/local/claude").string());
  }
  candidates.push_back("/usr/local/bin/claude");
  candidates.push_back("/opt/homebrew/bin/claude");
  return candidates;
}

}  // namespace

std::optional<std::string> find_claude_binary(const Places& places) {
  for (const auto& candidate : claude_candidates(places))
    if (path_exists(candidate)) return candidate;
  // Reached only when no fixed candidate exists, so a Claude on PATH never overrides one of those.
  Result<ProgramOutput> which = run_for_output({"which", "claude"});
  if (!which || which->exit_status != 0) return std::nullopt;
  // `which` ends its output with a newline, which must not become part of the path.
  std::string path(trim_white_space(utf8_lossy(which->out)));
  if (path.empty()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> find_varno_binary(const Places& places) {
  if (!places.home) return std::nullopt;
  std::filesystem::path tool = *places.home / ".varno/bin/varno";
  if (!path_exists(tool)) return std::nullopt;
  return tool;
}

Outcome check_setup(const Places& places) {
  bool claude_installed = find_claude_binary(places).has_value();
  bool api_key_configured = get_api_key(places).ok();
  bool brand_configured = path_exists(places.home_base() / ".varno/brand.yml");
  // `ready` leaves the brand out: with Claude and a key but no brand.yml it is still true.
  return Outcome::success(Json{{"api_key_configured", api_key_configured},
                               {"brand_configured", brand_configured},
                               {"claude_installed", claude_installed},
                               {"ready", claude_installed && api_key_configured}});
}

Outcome check_companion(const Places& places) {
  return Outcome::success(Json{{"installed", find_varno_binary(places).has_value()}});
}

}  // namespace varno

#include "account/setup_status.hpp"

#include <sys/stat.h>

#include <vector>

#include "account/api_key.hpp"
#include "core/home_folder.hpp"
#include "core/program_output.hpp"
#include "core/unicode_text.hpp"

namespace varno {

namespace {

bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> claude_candidates() {
  std::vector<std::string> candidates;
  if (auto home = home_folder()) {
    std::string base = utf8_lossy(home->string());
    candidates.push_back((std::filesystem::path(base) / ".local/bin/claude").string());
    candidates.push_back((std::filesystem::path(base) / ".claude/local/claude").string());
  }
  candidates.push_back("/usr/local/bin/claude");
  candidates.push_back("/opt/homebrew/bin/claude");
  return candidates;
}

}  // namespace

std::optional<std::string> find_claude_binary() {
  for (const auto& candidate : claude_candidates())
    if (path_exists(candidate)) return candidate;
  Result<ProgramOutput> which = run_for_output({"which", "claude"});
  if (!which || which->exit_status != 0) return std::nullopt;
  std::string path(trim_white_space(utf8_lossy(which->out)));
  if (path.empty()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> find_varno_binary() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  std::filesystem::path tool = *home / ".varno/bin/varno";
  if (!path_exists(tool)) return std::nullopt;
  return tool;
}

Outcome check_setup() {
  bool claude_installed = find_claude_binary().has_value();
  bool api_key_configured = get_api_key().ok();
  bool brand_configured = path_exists(home_base() / ".varno/brand.yml");
  return Outcome::success(Json{{"api_key_configured", api_key_configured},
                               {"brand_configured", brand_configured},
                               {"claude_installed", claude_installed},
                               {"ready", claude_installed && api_key_configured}});
}

Outcome check_companion() {
  return Outcome::success(Json{{"installed", find_varno_binary().has_value()}});
}

}  // namespace varno

#include "workspace/claude_files.hpp"

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/home_folder.hpp"
#include "core/json.hpp"

namespace varno {

namespace {

std::filesystem::path claude_folder() { return home_base() / ".claude"; }

}  // namespace

Outcome get_claude_md() {
  return Outcome::success(read_utf8_file(claude_folder() / "CLAUDE.md").value_or(""));
}

Outcome save_claude_md(const std::string& content) {
  std::filesystem::path folder = claude_folder();
  if (FsError error = create_folders(folder, kSharedFolderMode)) return Outcome::failure(*error);
  if (FsError error = write_file(folder / "CLAUDE.md", content, kSharedFileMode))
    return Outcome::failure(*error);
  return Outcome::success();
}

Outcome get_mcp_servers() {
  std::string text = read_utf8_file(claude_folder() / "mcp.json").value_or("{}");
  return Outcome::success(parse_json(text).value_or(Json::object()));
}

}  // namespace varno

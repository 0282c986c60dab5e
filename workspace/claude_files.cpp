/*
 * Reads and replaces the instructions file, and reads the server list, in one folder under the
 * home base. Nothing is cached, so each call sees the disk as it is. A failed read of the
 * instructions is reported, while the server list falls back to an empty object.
 */
#include "workspace/claude_files.hpp"

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/json.hpp"
#include "core/os_error.hpp"

namespace varno {

namespace {

// Instructions files are text a person writes; past this, something else lies there.
constexpr size_t kInstructionsLimit = size_t{8} << 20;

std::filesystem::path claude_folder(const Places& places) { return places.home_base() / ".claude"; }

// Why the instructions file gave no text, as the page shows it.
std::string unreadable_text(const FileText& read) {
  switch (read.failure) {
    case ReadFailure::NotAFile:
      return "CLAUDE.md is not a regular file";
    case ReadFailure::TooLarge:
      return "CLAUDE.md is larger than 8 MiB";
    case ReadFailure::NotUtf8:
      return "CLAUDE.md is not UTF-8 text";
    // `get_claude_md` answers a missing file before asking for this text; other system failures
    // are described by their error number.
    case ReadFailure::Missing:
    case ReadFailure::System:
      break;
  }
  return os_error_text(read.error_number);
}

}  // namespace

Outcome get_claude_md(const Places& places) {
  FileText read = read_text_file(claude_folder(places) / "CLAUDE.md", kInstructionsLimit);
  if (read.text) return Outcome::success(std::move(*read.text));
  if (read.failure == ReadFailure::Missing) return Outcome::success("");
  return Outcome::failure(unreadable_text(read));
}

Outcome save_claude_md(const Places& places, const std::string& content) {
  std::filesystem::path folder = claude_folder(places);
  // The folder must exist before the file can be written into it; a failure here leaves the old
  // file untouched.
  if (Status made = create_folders(folder, kSharedFolderMode); !made) return made.reason();
  if (Status written = write_file_atomically(folder / "CLAUDE.md", content,
                                             {.bits = kSharedFileMode, .keep_existing = true});
      !written)
    return written.reason();
  return Outcome::success();
}

Outcome get_mcp_servers(const Places& places) {
  // Two fallbacks apply: text that cannot be read becomes "{}", and text that cannot be parsed
  // becomes an empty object below.
  std::string text = read_utf8_file(claude_folder(places) / "mcp.json").value_or("{}");
  return Outcome::success(parse_json(text).value_or(Json::object()));
}

}  // namespace varno

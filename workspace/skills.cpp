/*
 * Keeps custom skills as Markdown files in one folder under the home base, with no index beside
 * them: listing scans the folder anew, while saving and deleting derive the path from the skill's
 * name. Those two check the name before they touch the disk.
 */
#include "workspace/skills.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/os_error.hpp"
#include "core/unicode_text.hpp"

namespace varno {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnding = ".md";

fs::path skill_folder(const Places& places) { return places.home_base() / ".varno" / "skills"; }

// A name must stay one file name inside the skill folder: a slash would leave it, and a
// NUL would silently cut the path short at the system call.
std::optional<std::string> refused_name(const std::string& name) {
  if (name.find('/') != std::string::npos) return "Invalid skill name: it must not contain '/'";
  if (name.find('\0') != std::string::npos)
    return "Invalid skill name: it must not contain a NUL character";
  return std::nullopt;
}

// The result is a view into `text`, so it must not outlive it.
std::string_view first_line(std::string_view text) {
  size_t end = text.find('\n');
  if (end == std::string_view::npos) return text;
  std::string_view line = text.substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

Json skill_entry(const fs::path& folder, std::string_view file_name) {
  std::string_view name = file_name;
  while (name.ends_with(kEnding)) name.remove_suffix(kEnding.size());
  fs::path path = folder / file_name;
  // A file that cannot be read counts as empty, so it stays in the list and skill_label falls back
  // to the name.
  std::string content = read_utf8_file(path).value_or("");
  return Json{{"label", skill_label(content, name)},
              {"name", std::string(name)},
              {"path", utf8_lossy(path.string())}};
}

}  // namespace

std::string skill_label(std::string_view content, std::string_view name) {
  std::string_view line = first_line(content);
  while (line.starts_with('#')) line.remove_prefix(1);
  // "## Code review" gives "Code review"; a first line of "##" leaves nothing, so the name
  // "fix-tests" gives "fix tests".
  std::string label(trim_white_space(line));
  if (!label.empty()) return label;
  label = name;
  for (char& c : label)
    if (c == '-') c = ' ';
  return label;
}

Outcome list_custom_skills(const Places& places) {
  fs::path folder = skill_folder(places);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Outcome::success(Json::array());
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return Outcome::failure(os_error_text(errno));
  Json skills = Json::array();
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on each round because the work on the previous entry may have set it.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    // This view points into readdir's own storage, which the next call may overwrite; skill_entry
    // copies what it keeps.
    std::string_view file_name = entry->d_name;
    if (!file_name.ends_with(kEnding) || !is_valid_utf8(file_name)) continue;
    skills.push_back(skill_entry(folder, file_name));
  }
  // Saved before closedir, which may change errno.
  int error = errno;
  ::closedir(listing);
  if (error != 0) return Outcome::failure(os_error_text(error));
  return Outcome::success(std::move(skills));
}

Outcome save_custom_skill(const Places& places, const std::string& name,
                          const std::string& content) {
  if (auto refusal = refused_name(name)) return Outcome::failure(*refusal);
  fs::path folder = skill_folder(places);
  // The folder may not exist before the first save, and the write needs it in place.
  if (Status made = create_folders(folder, kPrivateFolderMode); !made) return made.reason();
  if (Status written = write_file_atomically(folder / (name + std::string(kEnding)), content,
                                             {.bits = kPrivateFileMode, .keep_existing = true});
      !written)
    return written.reason();
  return Outcome::success();
}

Outcome delete_custom_skill(const Places& places, const std::string& name) {
  if (auto refusal = refused_name(name)) return Outcome::failure(*refusal);
  fs::path file = skill_folder(places) / (name + std::string(kEnding));
  // Deleting a skill that does not exist is a failure too, reported with the system's error text.
  if (::unlink(file.c_str()) != 0) return Outcome::failure(os_error_text(errno));
  return Outcome::success();
}

}  // namespace varno

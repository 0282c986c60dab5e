#include "account/api_key.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/unicode_text.hpp"

namespace varno {

namespace {

constexpr std::string_view kKeyName = "api_key";
constexpr time_t kOldTemporaryFileAge = 60;  // seconds

std::filesystem::path settings_folder(const Places& places) {
  return places.home_base() / ".varno";
}

std::string_view trim_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// The value of one line that starts with "api_key": blanks, leading '=' signs, blanks
// again, then quotes at both ends are removed. Empty when the line gives no value.
std::string_view line_value(std::string_view line) {
  std::string_view rest = trim_white_space(line.substr(kKeyName.size()));
  while (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  return trim_char(trim_white_space(rest), '"');
}

// Saves of earlier versions named their temporary files `.config.XXXXXX`, which a person's
// own file can match (".config.backup"). Such a file is removed only when it is what a killed
// save left: a regular file, owner read/write only, one api_key line, and over a minute old,
// longer than any save takes.
bool is_old_temporary_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 07777) != 0600)
    return false;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - st.st_mtim.tv_sec <= kOldTemporaryFileAge) return false;
  std::optional<std::string> text = read_utf8_file(path);
  if (!text) return false;
  std::string_view line = *text;
  if (line.ends_with('\n')) line.remove_suffix(1);
  return line.starts_with(kKeyName) && line.find('\n') == std::string_view::npos;
}

// Best effort, like the clean-up of the current pattern.
void remove_old_temporary_files(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing))
    if (is_temporary_name(entry->d_name, ".config.") &&
        is_old_temporary_file(folder / entry->d_name))
      ::unlinkat(::dirfd(listing), entry->d_name, 0);
  ::closedir(listing);
}

std::optional<std::string> key_from_text(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with(kKeyName)) continue;
    std::string_view value = line_value(line);
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> read_api_key_from_text(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return Error{std::string(kNoConfigError)};
  if (std::optional<std::string> key = key_from_text(bytes)) return std::move(*key);
  return Error{std::string(kKeyNotFoundError)};
}

std::string api_key_file_text(const std::string& key) { return "api_key = \"" + key + "\"\n"; }

Result<std::string> get_api_key(const Places& places) {
  std::optional<std::string> text = read_utf8_file(settings_folder(places) / "config");
  if (!text) return Error{std::string(kNoConfigError)};
  return read_api_key_from_text(*text);
}

Outcome save_api_key(const Places& places, const std::string& key) {
  std::filesystem::path folder = settings_folder(places);
  if (Status made = create_folders(folder, kPrivateFolderMode); !made) return made.reason();
  Status written = write_file_atomically(folder / "config", api_key_file_text(key),
                                         {.bits = kPrivateFileMode, .keep_existing = false});
  remove_old_temporary_files(folder);
  if (!written) return written.reason();
  return Outcome::success();
}

}  // namespace varno

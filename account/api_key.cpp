#include "account/api_key.hpp"

#include "core/file_io.hpp"
#include "core/file_modes.hpp"
#include "core/home_folder.hpp"
#include "core/unicode_text.hpp"

namespace varno {

namespace {

constexpr std::string_view kKeyName = "api_key";

std::filesystem::path settings_folder() { return home_base() / ".varno"; }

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

ApiKeyLookup read_api_key_from_text(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return {std::nullopt, std::string(kNoConfigError)};
  if (auto key = key_from_text(bytes)) return {std::move(key), {}};
  return {std::nullopt, std::string(kKeyNotFoundError)};
}

std::string api_key_file_text(const std::string& key) { return "api_key = \"" + key + "\"\n"; }

ApiKeyLookup get_api_key() {
  std::optional<std::string> text = read_utf8_file(settings_folder() / "config");
  if (!text) return {std::nullopt, std::string(kNoConfigError)};
  return read_api_key_from_text(*text);
}

Outcome save_api_key(const std::string& key) {
  std::filesystem::path folder = settings_folder();
  if (FsError error = create_folders(folder, kPrivateFolderMode)) return Outcome::failure(*error);
  if (FsError error = write_private_file_atomically(folder / "config", api_key_file_text(key)))
    return Outcome::failure(*error);
  return Outcome::success();
}

}  // namespace varno

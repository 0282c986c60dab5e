#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varno::testing {

// Writes `content` to `path` byte for byte, creating missing parent folders.
void write_text(const std::filesystem::path& path, std::string_view content);

// The bytes of the file at `path`; throws when it cannot be read.
std::string read_text(const std::filesystem::path& path);

// The permission bits of the file (st_mode & 07777).
unsigned mode_of(const std::filesystem::path& path);

}  // namespace varno::testing

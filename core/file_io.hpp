#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

// Nothing on success, else the failure as the page shows it ("... (os error N)").
using FsError = std::optional<std::string>;

// The whole file as UTF-8 text; nothing when it cannot be read or is not well-formed UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// Creates the folder and any missing parents, each with `mode` (narrowed by the umask,
// core/file_modes.hpp). An existing folder is success and keeps its mode; an existing
// file of that name is an error.
FsError create_folders(const std::filesystem::path& path, mode_t mode);

// Creates or truncates the file and writes `content` to it. A file it creates gets
// `new_file_mode` (narrowed by the umask); an existing one keeps its mode.
FsError write_file(const std::filesystem::path& path, std::string_view content,
                   mode_t new_file_mode);

// Replaces the file with `content`, owner read/write only: the content goes to a private
// temporary file `.<name>.XXXXXX` in the same folder, is flushed to disk, and is renamed
// over the target, so the file is never readable by others and never seen half-written;
// then the folder is flushed. Writers take turns on an exclusive flock(2) of the folder
// (across processes), and each removes the temporary files that killed writers left.
FsError write_private_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace varno

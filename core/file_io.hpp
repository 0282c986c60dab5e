#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace varno {

// The most a settings, server-list or skill file may hold to be read at all.
inline constexpr size_t kSmallFileLimit = size_t{1} << 20;

// Why a file gave no text.
enum class ReadFailure {
  Missing,   // no file of that name (ENOENT)
  System,    // opening or reading failed otherwise; see error_number
  NotAFile,  // a folder, FIFO, socket or device
  TooLarge,  // more than the limit asked for
  NotUtf8,   // not well-formed UTF-8
};

struct FileText {
  std::optional<std::string> text;
  ReadFailure failure = ReadFailure::Missing;  // meaningful when `text` is empty
  int error_number = 0;                        // for ReadFailure::System
};

// The file as UTF-8 text, when it is a regular file (symbolic links followed) of at most
// `max_bytes`. Anything else is refused before a byte is read: a FIFO or a device never
// blocks the calling thread, and a huge file takes no memory.
FileText read_text_file(const std::filesystem::path& path, size_t max_bytes);

// read_text_file with kSmallFileLimit, for readers that treat every failure alike.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// Creates the folder and any missing parents, each with `mode` (narrowed by the umask,
// core/file_modes.hpp). An existing folder is success and keeps its mode; an existing
// file of that name is an error. Failures are the system's (os_failure).
Status create_folders(const std::filesystem::path& path, mode_t mode);

// Whether `name` is `prefix` followed by the six letters or digits mkostemp puts in place
// of its XXXXXX.
bool is_temporary_name(std::string_view name, std::string_view prefix);

// The mode a written file gets.
struct FileMode {
  mode_t bits;  // permission bits of a new file, narrowed by the umask as open(2) does
  // A file that exists keeps its own permission bits (it is the user's); else it gets `bits`.
  bool keep_existing;
};

// Replaces the file with `content` so that a reader sees the old file or the new one whole,
// and a failed write leaves the old one: the content goes to a temporary file
// `.<name>.varno-tmp-XXXXXX` (made with the mode the file will have) in the same folder, is
// flushed to disk and renamed over the file; then the folder is flushed. A symbolic link
// stays: the file it points to (through any chain of links, even to a file not there yet) is
// replaced, beside itself. Writers take turns on an exclusive flock(2) of the folder (across
// processes), and each removes the temporary files killed writers left there, by that
// pattern only. Failures are the system's (os_failure).
Status write_file_atomically(const std::filesystem::path& path, std::string_view content,
                             FileMode mode);

// A write past the file size limit (RLIMIT_FSIZE) raises SIGXFSZ, which ends the process;
// ignored, the write fails with EFBIG instead, so the old file stays and the error is
// answered. Programs started through ChildProcess get the default action back.
void ignore_file_size_signal();

}  // namespace varno

#pragma once

#include <sys/types.h>

namespace varno {

// The permissions of what the app creates, narrowed further by the umask but never widened
// by it. The settings folder ~/.varno holds the key and the companion tool, so it and
// everything made in it are the user's alone; other folders and files (~/.claude, its
// CLAUDE.md, the chat folders) may be read by others but never changed by them. A folder or
// file that already exists keeps its own mode: it is the user's.
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kSharedFolderMode = 0755;
inline constexpr mode_t kSharedFileMode = 0644;

}  // namespace varno

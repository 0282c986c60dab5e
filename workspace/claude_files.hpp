#pragma once

#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// The text of ~/.claude/CLAUDE.md, "" when there is no such file, else why it cannot be
// read: an error, never an empty text the page could save over the file. It must be a
// regular file of at most 8 MiB of UTF-8 text.
Outcome get_claude_md(const Places& places);

// Replaces ~/.claude/CLAUDE.md with `content` atomically, creating ~/.claude when needed. An
// existing file keeps its mode; a new one is 0644.
Outcome save_claude_md(const Places& places, const std::string& content);

// The parsed JSON of ~/.claude/mcp.json (objects re-written with keys in byte order), or
// an empty object when the file is missing, unreadable, not a regular file of at most 1 MiB,
// or not JSON.
Outcome get_mcp_servers(const Places& places);

}  // namespace varno

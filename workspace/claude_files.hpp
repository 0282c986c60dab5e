#pragma once

#include <string>

#include "core/outcome.hpp"

namespace varno {

// The text of ~/.claude/CLAUDE.md, or "" when it cannot be read as UTF-8 text.
Outcome get_claude_md();

// Replaces ~/.claude/CLAUDE.md with `content`, creating ~/.claude when needed.
Outcome save_claude_md(const std::string& content);

// The parsed JSON of ~/.claude/mcp.json (objects re-written with keys in byte order), or
// an empty object when the file is missing, unreadable or not JSON.
Outcome get_mcp_servers();

}  // namespace varno

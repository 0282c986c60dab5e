#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// Where Claude Code is installed: the first existing of ~/.local/bin/claude,
// ~/.claude/local/claude, /usr/local/bin/claude, /opt/homebrew/bin/claude, else what
// `which claude` prints. May wait for `which`; call it off the UI thread.
std::optional<std::string> find_claude_binary(const Places& places);

// The companion tool ~/.varno/bin/varno when it exists (symbolic links followed); nothing
// without a home folder or without the file.
std::optional<std::filesystem::path> find_varno_binary(const Places& places);

// {"api_key_configured","brand_configured","claude_installed","ready"}, all booleans.
// Never fails.
Outcome check_setup(const Places& places);

// {"installed": bool}: whether find_varno_binary finds the companion tool, the lookup a chat
// start makes. Never fails.
Outcome check_companion(const Places& places);

}  // namespace varno

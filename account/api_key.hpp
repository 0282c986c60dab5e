#pragma once

#include <string>
#include <string_view>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

inline constexpr std::string_view kNoConfigError =
    "No Varno config found. Please set up your API key.";
inline constexpr std::string_view kKeyNotFoundError = "API key not found in config";

// The stored API key, or why there is none: exactly kNoConfigError (the settings file
// cannot be read as UTF-8 text) or kKeyNotFoundError (no line yields a non-empty key).
// Reads ~/.varno/config afresh on every call; blocking file work, call it off the UI thread.
Result<std::string> get_api_key(const Places& places);

// What get_api_key answers for a settings file holding `bytes`.
Result<std::string> read_api_key_from_text(std::string_view bytes);

// The settings file save_api_key writes for `key`.
std::string api_key_file_text(const std::string& key);

// Stores `key` verbatim as the one line `api_key = "<key>"` in ~/.varno/config, owner
// read/write only, atomically; removes what killed saves left. Answers null, or the
// file-system error text (never the key).
Outcome save_api_key(const Places& places, const std::string& key);

}  // namespace varno

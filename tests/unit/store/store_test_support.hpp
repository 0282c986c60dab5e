#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/outcome.hpp"
#include "store/store.hpp"

namespace varno::testing {

// The value of a call that must succeed; a failure fails the test with its text.
Json ok_value(const Outcome& outcome);

// Stores one message in `chat_id` (folder "/work/<chat_id>") and answers its value.
Json store_message(Store& store, const std::string& chat_id, const std::string& role,
                   const std::string& text);

// The texts of a chat's messages, oldest first.
std::vector<std::string> texts_of(Store& store, const std::string& chat_id);

// PRAGMA integrity_check of the file, through a connection of its own: "ok" when whole.
std::string integrity_of(const std::filesystem::path& file);

// A store_chat_message request line for varno-bridge --stdio.
std::string store_request(int id, const std::string& chat_id, const std::string& text);

}  // namespace varno::testing

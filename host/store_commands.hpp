/*
 * Declares the commands over chats, drafts and the store's notice as free functions. The Store
 * comes in as a parameter, so the caller owns it and must keep it alive for the call; failures
 * come back inside the Outcome.
 */
#pragma once

#include <optional>
#include <string>

#include "core/outcome.hpp"
#include "store/store.hpp"

namespace varno {

// The store's commands: each hands its typed arguments to the host's one Store.
Outcome store_chat_message(Store& store, const std::string& chat_id, const std::string& folder,
                           const std::optional<std::string>& website_id, const std::string& role,
                           const std::string& text);
// `query` is optional: std::nullopt and an empty string stay distinct.
Outcome list_chats(Store& store, const std::optional<std::string>& query);
Outcome get_chat(Store& store, const std::string& chat_id);
Outcome delete_chat(Store& store, const std::string& chat_id);
Outcome export_chat(Store& store, const std::string& chat_id, const std::string& path);
Outcome save_draft(Store& store, const std::string& key, const std::string& text);
Outcome get_draft(Store& store, const std::string& key);
Outcome list_drafts(Store& store, const std::string& prefix);
Outcome take_store_notice(Store& store);

}  // namespace varno

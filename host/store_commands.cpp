/*
 * Forwards each store command to one method of the Store passed in and returns its Outcome
 * unchanged, so success and failure reach the caller as the store reported them. It keeps no state
 * and checks no argument, which leaves validation to the store or the caller.
 */
#include "host/store_commands.hpp"

namespace varno {

Outcome store_chat_message(Store& store, const std::string& chat_id, const std::string& folder,
                           const std::optional<std::string>& website_id, const std::string& role,
                           const std::string& text) {
  return store.store_chat_message(chat_id, folder, website_id, role, text);
}

// An absent query is passed on as absent, not turned into an empty string.
Outcome list_chats(Store& store, const std::optional<std::string>& query) {
  return store.list_chats(query);
}

Outcome get_chat(Store& store, const std::string& chat_id) { return store.get_chat(chat_id); }

Outcome delete_chat(Store& store, const std::string& chat_id) {
  return store.delete_chat(chat_id);
}

Outcome export_chat(Store& store, const std::string& chat_id, const std::string& path) {
  return store.export_chat(chat_id, path);
}

Outcome save_draft(Store& store, const std::string& key, const std::string& text) {
  return store.save_draft(key, text);
}

Outcome get_draft(Store& store, const std::string& key) { return store.get_draft(key); }

Outcome list_drafts(Store& store, const std::string& prefix) { return store.list_drafts(prefix); }

Outcome take_store_notice(Store& store) { return store.take_notice(); }

}  // namespace varno

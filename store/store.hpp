#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/outcome.hpp"

namespace varno {

// A stored answer from the service and when it was seen (ms since the Unix epoch).
struct RememberedAnswer {
  std::string json;
  std::int64_t seen_at;
};

// The application's memory: chats, drafts and the last answers seen from the service, in
// one SQLite file. The file is opened on first use (a start that never touches the store
// costs nothing) and then kept; every call may come from any thread and takes the one
// connection in turn. No failure escapes as an exception: each becomes an Outcome failure.
// Times are milliseconds since the Unix epoch. Answer shapes: host/command_table.cpp.
class Store {
 public:
  // The store in `file` (store_file names the user's), opened at the first call.
  explicit Store(std::filesystem::path file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Outcome store_chat_message(const std::string& chat_id, const std::string& folder,
                             const std::optional<std::string>& website_id, const std::string& role,
                             const std::string& text);
  Outcome list_chats(const std::optional<std::string>& query);
  Outcome get_chat(const std::string& chat_id);
  Outcome delete_chat(const std::string& chat_id);
  Outcome export_chat(const std::string& chat_id, const std::string& path);
  Outcome save_draft(const std::string& key, const std::string& text);
  Outcome get_draft(const std::string& key);
  // The keys of the drafts that start with `prefix`, in key order.
  Outcome list_drafts(const std::string& prefix);
  // The damaged-file notice of the open, once; null after that or when there was none.
  Outcome take_notice();

  // The last answer seen for `key` (a request), replacing the one before.
  Outcome remember(const std::string& key, const std::string& json);
  std::optional<RememberedAnswer> recall(const std::string& key);
  // Drops every answer remembered, as when the account may have changed.
  Outcome forget_answers();

 private:
  struct Open;
  enum class Access { Read, Write };
  // Runs `body` on the open store under the lock; an SQLite failure answers "Could not save
  // to History: …" for a write, "Could not read History: …" for a read.
  Outcome with_store(Access access, const std::function<Outcome(Open&)>& body);

  std::filesystem::path file_;
  std::mutex mutex_;
  std::unique_ptr<Open> open_;
  std::optional<std::string> notice_;
};

}  // namespace varno

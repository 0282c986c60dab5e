/*
 * Helpers that work a Store directly and turn its Outcome answers into plain values, so a test can
 * compare data without checking each call by hand. Storing a message passes through the same
 * unwrapping, which reports a failed call as a test failure. store_request touches no store and
 * only builds the JSON text of such a call.
 */
#include "tests/unit/store/store_test_support.hpp"

#include <gtest/gtest.h>

#include "store/sqlite_handle.hpp"

namespace varno::testing {

Json ok_value(const Outcome& outcome) {
  EXPECT_TRUE(outcome.ok()) << outcome.error();
  return outcome.value();
}

Json store_message(Store& store, const std::string& chat_id, const std::string& role,
                   const std::string& text) {
  return ok_value(store.store_chat_message(chat_id, "/work/" + chat_id, std::nullopt, role, text));
}

std::vector<std::string> texts_of(Store& store, const std::string& chat_id) {
  std::vector<std::string> out;
  Outcome chat = store.get_chat(chat_id);
  // A failed lookup gives an empty list, the same as a chat without messages.
  if (!chat.ok()) return out;
  for (const auto& m : chat.value()["messages"]) out.push_back(m["text"].get<std::string>());
  return out;
}

std::string integrity_of(const std::filesystem::path& file) {
  sqlite::Database db(file);
  // The check answers one row per problem when it finds damage, so the rows are joined with line
  // feeds.
  sqlite::Statement check(db, "PRAGMA integrity_check");
  std::string result;
  while (check.step()) result += (result.empty() ? "" : "\n") + check.text(0);
  return result;
}

std::string store_request(int id, const std::string& chat_id, const std::string& text) {
  return Json{{"id", id},
              {"cmd", "store_chat_message"},
              {"args", {{"chatId", chat_id}, {"folder", "/work"}, {"role", "user"}, {"text", text}}}}
      .dump();
}

}  // namespace varno::testing

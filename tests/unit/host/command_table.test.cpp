/*
 * Compares the table of commands the page can call with two hand-written lists, one taken from the
 * reference and one of the commands added beside it. One test checks the number of entries, that
 * no name occurs twice and which commands run synchronously. The other looks up each listed
 * command by name and compares how it runs and what arguments it declares. A command added,
 * removed or redeclared in the table therefore needs the same change here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/command_table.hpp"

namespace varno {
namespace {

// What one command is expected to declare. The order of args counts, since vectors compare element
// by element.
struct Declared {
  const char* name;
  Runs runs;
  std::vector<ArgSpec> args;
};

// Short aliases for the rows below, where a third value of true in a spec marks an argument that
// may be left out.
constexpr ArgType S = ArgType::String;
constexpr ArgType P = ArgType::Path;
constexpr ArgType Port = ArgType::Port;
constexpr ArgType I64 = ArgType::Int64;
constexpr ArgType Strings = ArgType::StringArray;
constexpr ArgType Any = ArgType::Any;
constexpr Runs Sync = Runs::Sync;
constexpr Runs Async = Runs::Async;

// The commands the page may call, as the product's command reference lists them: keys
// in order, JSON type, whether they may be left out, and how each runs. Written from the
// reference, not from the table, so a drift on either side shows here.
const std::vector<Declared> kReference = {
    {"open_url", Sync, {{"url", P}}},
    {"get_home_dir", Sync, {}},
    {"get_app_version", Sync, {}},
    {"take_pending_deep_links", Sync, {}},
    {"check_setup", Async, {}},
    {"save_api_key", Async, {{"key", S}}},
    {"create_device_code", Async, {}},
    {"poll_device_code", Async, {{"code", S}}},
    {"list_websites", Async, {}},
    {"create_website", Async, {{"name", S}, {"url", S}, {"competitors", Strings}}},
    {"get_brand_context_from_api", Async, {{"websiteId", S}}},
    {"get_account_info", Async, {}},
    {"list_articles", Async, {{"websiteId", S}, {"status", S, true}}},
    {"get_article", Async, {{"websiteId", S}, {"articleId", S}}},
    {"update_article", Async, {{"websiteId", S}, {"articleId", S}, {"body", Any}}},
    {"publish_article", Async, {{"websiteId", S}, {"articleId", S}, {"url", S}}},
    {"list_comments", Async, {{"websiteId", S}, {"articleId", S}}},
    {"post_comment",
     Async,
     {{"websiteId", S},
      {"articleId", S},
      {"selectedText", S},
      {"startOffset", I64},
      {"endOffset", I64},
      {"comment", S}}},
    {"resolve_comment", Async, {{"websiteId", S}, {"articleId", S}, {"commentId", S}}},
    {"get_visibility_score", Async, {{"websiteId", S}, {"companyName", S, true}}},
    {"get_opportunities", Async, {{"websiteId", S}}},
    {"check_for_updates", Async, {}},
    {"start_channel_session", Async, {{"port", Port, true}, {"workingDir", P, true}}},
    {"check_channel_ready", Async, {{"port", Port}}},
    {"list_custom_skills", Async, {}},
    {"save_custom_skill", Async, {{"name", S}, {"content", S}}},
    {"delete_custom_skill", Async, {{"name", S}}},
    {"get_claude_md", Async, {}},
    {"save_claude_md", Async, {{"content", S}}},
    {"get_mcp_servers", Async, {}},
    {"ensure_dir", Async, {{"path", P}}},
};

// Commands added beside the reference, each with its answer documented beside the table in
// host/command_table.cpp.
const std::vector<Declared> kAdded = {
    {"store_chat_message",
     Async,
     {{"chatId", S}, {"folder", P}, {"websiteId", S, true}, {"role", S}, {"text", S}}},
    {"list_chats", Async, {{"query", S, true}}},
    {"get_chat", Async, {{"chatId", S}}},
    {"delete_chat", Async, {{"chatId", S}}},
    {"export_chat", Async, {{"chatId", S}, {"path", P}}},
    {"save_draft", Async, {{"key", S}, {"text", S}}},
    {"get_draft", Async, {{"key", S}}},
    {"take_store_notice", Async, {}},
    {"quit_app", Sync, {}},
    {"probe_chat_port", Async, {{"port", Port}}},
    {"list_drafts", Async, {{"prefix", S}}},
    {"render_markdown", Async, {{"text", S}}},
    {"notify", Sync, {{"title", S}, {"body", S}, {"action", S}}},
    {"present_window", Sync, {}},
    {"get_last_seen", Async, {{"command", S}, {"websiteId", S, true}}},
    {"check_companion", Async, {}},
};

// Gives the specs as text for failure messages: key, colon, the kind as its enumerator's number,
// and a question mark if the argument may be left out. The kind is cast because a scoped enum does
// not convert to a number by itself.
std::string describe(const std::vector<ArgSpec>& args) {
  std::string out;
  for (const auto& a : args)
    out += std::string(a.key) + ":" + std::to_string(static_cast<int>(a.type)) +
           (a.optional ? "?" : "") + " ";
  return out;
}

// Counts entries and distinct names separately: if one name were entered twice in place of
// another, the entry count would still match but the set would come out one short.
TEST(CommandTable, HasTheThirtyOneCommandsAndTheAddedOnesOnceEach) {
  std::set<std::string_view> names;
  for (const auto& c : command_table()) names.insert(c.name);
  // The literal fixes the size of the reference list itself, so a row dropped together with its
  // table entry still fails.
  EXPECT_EQ(kReference.size(), 31u);
  EXPECT_EQ(command_table().size(), 31u + kAdded.size());
  EXPECT_EQ(names.size(), 31u + kAdded.size());
  std::set<std::string_view> sync;
  for (const auto& c : command_table())
    if (c.runs == Runs::Sync) sync.insert(c.name);
  // Spelled out in full, so moving a command between the two ways of running has to be repeated
  // here besides its row above.
  EXPECT_EQ(sync, (std::set<std::string_view>{"open_url", "get_home_dir", "get_app_version",
                                              "take_pending_deep_links", "quit_app", "notify",
                                              "present_window"}));
}

// The lookup goes by name, so the order of the table does not matter, while the order of keys
// within a command does.
TEST(CommandTable, EachCommandDeclaresTheReferenceKeys) {
  // The loop visits expected names only and would not notice an extra table entry; the equal sizes
  // rule that out.
  ASSERT_EQ(command_table().size(), kReference.size() + kAdded.size());
  std::vector<Declared> every = kReference;
  every.insert(every.end(), kAdded.begin(), kAdded.end());
  for (const auto& expected : every) {
    const Command* command = find_command(expected.name);
    // Fatal, because the checks after it read through the pointer.
    ASSERT_NE(command, nullptr) << expected.name;
    EXPECT_EQ(command->runs, expected.runs) << expected.name;
    EXPECT_EQ(command->args(), expected.args)
        << expected.name << ": declared " << describe(command->args()) << ", expected "
        << describe(expected.args);
  }
}

}  // namespace
}  // namespace varno

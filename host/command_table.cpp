#include "host/command_table.hpp"

#include <string>

#include "account/api_key.hpp"
#include "account/device_sign_in.hpp"
#include "account/setup_status.hpp"
#include "api/articles.hpp"
#include "api/update_check.hpp"
#include "api/websites.hpp"
#include "host/deep_link_intake.hpp"
#include "host/last_seen.hpp"
#include "host/registry_commands.hpp"
#include "host/store_commands.hpp"
#include "text/markdown_html.hpp"
#include "workspace/channel_session.hpp"
#include "workspace/claude_files.hpp"
#include "workspace/folders.hpp"
#include "workspace/skills.hpp"

namespace varno {

namespace {

const std::vector<Command> kTable = {
    bind<&open_url>("open_url", Runs::Sync, path_arg("url")),
    bind<&get_home_dir>("get_home_dir", Runs::Sync),
    bind<&get_app_version>("get_app_version", Runs::Sync),
    bind<&take_pending_deep_links>("take_pending_deep_links", Runs::Sync),
    bind<&check_setup>("check_setup", Runs::Async),
    bind<&last_seen::save_api_key>("save_api_key", Runs::Async, "key"),
    bind<&create_device_code>("create_device_code", Runs::Async),
    bind<&poll_device_code>("poll_device_code", Runs::Async, "code"),
    bind<&last_seen::list_websites>("list_websites", Runs::Async),
    bind<&create_website>("create_website", Runs::Async, "name", "url", "competitors"),
    bind<&get_brand_context_from_api>("get_brand_context_from_api", Runs::Async, "websiteId"),
    bind<&get_account_info>("get_account_info", Runs::Async),
    bind<&last_seen::list_articles>("list_articles", Runs::Async, "websiteId", optional("status")),
    bind<&get_article>("get_article", Runs::Async, "websiteId", "articleId"),
    bind<&update_article>("update_article", Runs::Async, "websiteId", "articleId", "body"),
    bind<&publish_article>("publish_article", Runs::Async, "websiteId", "articleId", "url"),
    bind<&list_comments>("list_comments", Runs::Async, "websiteId", "articleId"),
    bind<&post_comment>("post_comment", Runs::Async, "websiteId", "articleId", "selectedText",
                        "startOffset", "endOffset", "comment"),
    bind<&resolve_comment>("resolve_comment", Runs::Async, "websiteId", "articleId", "commentId"),
    bind<&last_seen::get_visibility_score>("get_visibility_score", Runs::Async, "websiteId",
                                           optional("companyName")),
    bind<&last_seen::get_opportunities>("get_opportunities", Runs::Async, "websiteId"),
    bind<&check_for_updates>("check_for_updates", Runs::Async),
    bind<&start_channel_session>("start_channel_session", Runs::Async, optional("port"),
                                 optional(path_arg("workingDir"))),
    bind<&check_channel_ready>("check_channel_ready", Runs::Async, "port"),
    bind<&list_custom_skills>("list_custom_skills", Runs::Async),
    bind<&save_custom_skill>("save_custom_skill", Runs::Async, "name", "content"),
    bind<&delete_custom_skill>("delete_custom_skill", Runs::Async, "name"),
    bind<&get_claude_md>("get_claude_md", Runs::Async),
    bind<&save_claude_md>("save_claude_md", Runs::Async, "content"),
    bind<&get_mcp_servers>("get_mcp_servers", Runs::Async),
    bind<&ensure_dir>("ensure_dir", Runs::Async, path_arg("path")),

    // Added beside the reference list. Times are ms since the Unix epoch (UTC).
    // The store (store/store.hpp). A failed write answers "Could not save to History:
    // <strerror text> (os error N)" and keeps what was stored.
    //   store_chat_message -> {"id": int, "at": ms}; role is "user" or "assistant"
    //   list_chats -> newest first by updatedAt, at most 500:
    //     [{"chatId", "folder", "websiteId": string|null, "firstLine": first line of the first
    //       user message ("" when none), "startedAt", "updatedAt", "messages": count,
    //       "match": null without a query, else {"text": the first matching message's
    //       matching line, "ranges": [[start, end), ...] in UTF-16 code units of "text"}}]
    //   get_chat -> {"chatId", "folder", "websiteId", "messages": [{"role", "text", "at"}]},
    //     oldest first; an unknown id: "This chat is not in History."
    //   delete_chat -> null (an unknown id too)
    //   export_chat -> null, the chat written to `path` as Markdown (0600 when new)
    //   save_draft -> null (an empty text removes the draft); get_draft -> string or null
    //   list_drafts -> the keys of the drafts whose key starts with `prefix`, in key order
    //   take_store_notice -> the damaged-store notice once, else null
    // The chat channel (workspace/channel_session.hpp):
    //   probe_chat_port -> "free" (nothing listens), "companion" (the companion tool does) or
    //     "other": whether a session the page started can be rejoined
    bind<&store_chat_message>("store_chat_message", Runs::Async, "chatId", path_arg("folder"),
                              optional("websiteId"), "role", "text"),
    bind<&list_chats>("list_chats", Runs::Async, optional("query")),
    bind<&get_chat>("get_chat", Runs::Async, "chatId"),
    bind<&delete_chat>("delete_chat", Runs::Async, "chatId"),
    bind<&export_chat>("export_chat", Runs::Async, "chatId", path_arg("path")),
    bind<&save_draft>("save_draft", Runs::Async, "key", "text"),
    bind<&get_draft>("get_draft", Runs::Async, "key"),
    bind<&list_drafts>("list_drafts", Runs::Async, "prefix"),
    bind<&take_store_notice>("take_store_notice", Runs::Async),

    // Added: answers null, then the application ends (the page's Ctrl+Q and Ctrl+W).
    bind<&quit_app>("quit_app", Runs::Sync),
    bind<&probe_chat_port>("probe_chat_port", Runs::Async, "port"),
    // check_companion -> {"installed": bool}: the companion tool found where a chat start
    // looks for it (account/setup_status.hpp); check_setup leaves it out.
    bind<&check_companion>("check_companion", Runs::Async),

    // Answers the HTML text (text/markdown_html.hpp); a megabyte takes long enough to keep it
    // off the UI thread.
    bind<&render_markdown>("render_markdown", Runs::Async, "text"),

    // Answer null. notify: a desktop notification whose activation brings the window forward
    // on the action's screen ("show-chat" or "show-setup"; any other: "Unknown notification
    // action: <action>"). present_window: the window forward again after the chat's terminal
    // opened (a notification instead where the window manager refuses).
    bind<&notify>("notify", Runs::Sync, "title", "body", "action"),
    bind<&present_window>("present_window", Runs::Sync),
    // The last answer holding `data` of list_websites, get_visibility_score, get_opportunities
    // and list_articles (unfiltered), kept in the store as each arrives (host/last_seen.hpp):
    //   get_last_seen -> {"answer": the answer as the command gave it, "seenAt": ms} or null;
    //     websiteId is needed for all but list_websites (which ignores it); another command
    //     answers "No answers of `<command>` are kept."
    bind<&last_seen::get>("get_last_seen", Runs::Async, "command", optional("websiteId")),
};

}  // namespace

const std::vector<Command>& command_table() { return kTable; }

const Command* find_command(const std::vector<Command>& table, std::string_view name) {
  for (const auto& c : table)
    if (c.name == name) return &c;
  return nullptr;
}

const Command* find_command(std::string_view name) { return find_command(kTable, name); }

}  // namespace varno

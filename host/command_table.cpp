#include "host/command_table.hpp"

#include <string>

#include "account/api_key.hpp"
#include "account/device_sign_in.hpp"
#include "account/setup_status.hpp"
#include "api/articles.hpp"
#include "api/update_check.hpp"
#include "api/visibility.hpp"
#include "api/websites.hpp"
#include "host/deep_link_intake.hpp"
#include "host/registry_commands.hpp"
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
    bind<&save_api_key>("save_api_key", Runs::Async, "key"),
    bind<&create_device_code>("create_device_code", Runs::Async),
    bind<&poll_device_code>("poll_device_code", Runs::Async, "code"),
    bind<&list_websites>("list_websites", Runs::Async),
    bind<&create_website>("create_website", Runs::Async, "name", "url", "competitors"),
    bind<&get_brand_context_from_api>("get_brand_context_from_api", Runs::Async, "websiteId"),
    bind<&get_account_info>("get_account_info", Runs::Async),
    bind<&list_articles>("list_articles", Runs::Async, "websiteId", optional("status")),
    bind<&get_article>("get_article", Runs::Async, "websiteId", "articleId"),
    bind<&update_article>("update_article", Runs::Async, "websiteId", "articleId", "body"),
    bind<&publish_article>("publish_article", Runs::Async, "websiteId", "articleId", "url"),
    bind<&list_comments>("list_comments", Runs::Async, "websiteId", "articleId"),
    bind<&post_comment>("post_comment", Runs::Async, "websiteId", "articleId", "selectedText",
                        "startOffset", "endOffset", "comment"),
    bind<&resolve_comment>("resolve_comment", Runs::Async, "websiteId", "articleId", "commentId"),
    bind<&get_visibility_score>("get_visibility_score", Runs::Async, "websiteId",
                                optional("companyName")),
    bind<&get_opportunities>("get_opportunities", Runs::Async, "websiteId"),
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
    // Answers the HTML text (text/markdown_html.hpp); a megabyte takes long enough to keep it
    // off the UI thread.
    bind<&render_markdown>("render_markdown", Runs::Async, "text"),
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

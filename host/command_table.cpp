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
#include "workspace/channel_session.hpp"
#include "workspace/claude_files.hpp"
#include "workspace/folders.hpp"
#include "workspace/skills.hpp"

namespace varno {

namespace {

using A = ArgType;

const std::vector<Command> kTable = {
    {"open_url", {{"url", A::String}}, Runs::Sync,
     [](const CommandArgs& a, HostHandle&) { return open_url(a.str("url")); }},
    {"get_home_dir", {}, Runs::Sync, [](const CommandArgs&, HostHandle&) { return get_home_dir(); }},
    {"get_app_version", {}, Runs::Sync,
     [](const CommandArgs&, HostHandle& h) { return get_app_version(h.config); }},
    {"take_pending_deep_links", {}, Runs::Sync,
     [](const CommandArgs&, HostHandle& h) {
       return Outcome::success(take_pending_deep_links(h.deep_links));
     }},
    {"check_setup", {}, Runs::Async, [](const CommandArgs&, HostHandle&) { return check_setup(); }},
    {"save_api_key", {{"key", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) { return save_api_key(a.str("key")); }},
    {"create_device_code", {}, Runs::Async, [](const CommandArgs&, HostHandle&) { return create_device_code(); }},
    {"poll_device_code", {{"code", A::String}}, Runs::Async, [](const CommandArgs& a, HostHandle&) { return poll_device_code(a.str("code")); }},
    {"list_websites", {}, Runs::Async, [](const CommandArgs&, HostHandle&) { return list_websites(); }},
    {"create_website",
     {{"name", A::String}, {"url", A::String}, {"competitors", A::StringArray}},
     Runs::Async, [](const CommandArgs& a, HostHandle&) {
       return create_website(a.str("name"), a.str("url"), a.strings("competitors"));
     }},
    {"get_brand_context_from_api", {{"websiteId", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) {
       return get_brand_context_from_api(a.str("websiteId"));
     }},
    {"get_account_info", {}, Runs::Async, [](const CommandArgs&, HostHandle&) { return get_account_info(); }},
    {"list_articles", {{"websiteId", A::String}, {"status", A::String, true}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) {
       return list_articles(a.str("websiteId"), a.opt_str("status"));
     }},
    {"get_article", {{"websiteId", A::String}, {"articleId", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) {
       return get_article(a.str("websiteId"), a.str("articleId"));
     }},
    {"update_article",
     {{"websiteId", A::String}, {"articleId", A::String}, {"body", A::Any}},
     Runs::Async, [](const CommandArgs& a, HostHandle&) {
       return update_article(a.str("websiteId"), a.str("articleId"), a.any("body"));
     }},
    {"publish_article",
     {{"websiteId", A::String}, {"articleId", A::String}, {"url", A::String}},
     Runs::Async, [](const CommandArgs& a, HostHandle&) {
       return publish_article(a.str("websiteId"), a.str("articleId"), a.str("url"));
     }},
    {"list_comments", {{"websiteId", A::String}, {"articleId", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) {
       return list_comments(a.str("websiteId"), a.str("articleId"));
     }},
    {"post_comment",
     {{"websiteId", A::String},
      {"articleId", A::String},
      {"selectedText", A::String},
      {"startOffset", A::Int64},
      {"endOffset", A::Int64},
      {"comment", A::String}},
     Runs::Async, [](const CommandArgs& a, HostHandle&) {
       return post_comment(a.str("websiteId"), a.str("articleId"), a.str("selectedText"),
                           a.int64("startOffset"), a.int64("endOffset"), a.str("comment"));
     }},
    {"resolve_comment",
     {{"websiteId", A::String}, {"articleId", A::String}, {"commentId", A::String}},
     Runs::Async, [](const CommandArgs& a, HostHandle&) {
       return resolve_comment(a.str("websiteId"), a.str("articleId"), a.str("commentId"));
     }},
    {"get_visibility_score", {{"websiteId", A::String}, {"companyName", A::String, true}},
     Runs::Async, [](const CommandArgs& a, HostHandle&) {
       return get_visibility_score(a.str("websiteId"), a.opt_str("companyName"));
     }},
    {"get_opportunities", {{"websiteId", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) {
       return get_opportunities(a.str("websiteId"));
     }},
    {"check_for_updates", {}, Runs::Async, [](const CommandArgs&, HostHandle& h) { return check_for_updates(h.config); }},
    {"start_channel_session", {{"port", A::Port, true}, {"workingDir", A::String, true}},
     Runs::Async,
     [](const CommandArgs& a, HostHandle& h) {
       return start_channel_session(h.channel, a.opt_port("port"), a.opt_str("workingDir"));
     }},
    {"check_channel_ready", {{"port", A::Port}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) { return check_channel_ready(a.port("port")); }},
    {"list_custom_skills", {}, Runs::Async,
     [](const CommandArgs&, HostHandle&) { return list_custom_skills(); }},
    {"save_custom_skill", {{"name", A::String}, {"content", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) {
       return save_custom_skill(a.str("name"), a.str("content"));
     }},
    {"delete_custom_skill", {{"name", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) { return delete_custom_skill(a.str("name")); }},
    {"get_claude_md", {}, Runs::Async, [](const CommandArgs&, HostHandle&) { return get_claude_md(); }},
    {"save_claude_md", {{"content", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) { return save_claude_md(a.str("content")); }},
    {"get_mcp_servers", {}, Runs::Async,
     [](const CommandArgs&, HostHandle&) { return get_mcp_servers(); }},
    {"ensure_dir", {{"path", A::String}}, Runs::Async,
     [](const CommandArgs& a, HostHandle&) { return ensure_dir(a.str("path")); }},
};

}  // namespace

const std::vector<Command>& command_table() { return kTable; }

const Command* find_command(std::string_view name) {
  for (const auto& c : kTable)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace varno

#include "host/command_table.hpp"

#include <string>

#include "account/api_key.hpp"
#include "account/setup_status.hpp"
#include "host/deep_link_intake.hpp"
#include "host/registry_commands.hpp"
#include "workspace/channel_session.hpp"
#include "workspace/claude_files.hpp"
#include "workspace/folders.hpp"
#include "workspace/skills.hpp"

namespace varno {

namespace {

using A = ArgType;

// Bodies that are not built yet answer this error rather than a fake success.
Outcome not_implemented(std::string_view name) {
  return Outcome::failure("not implemented: " + std::string(name));
}

#define VARNO_PENDING(name) \
  [](const CommandArgs&, HostHandle&) { return not_implemented(name); }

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
    {"create_device_code", {}, Runs::Async, VARNO_PENDING("create_device_code")},
    {"poll_device_code", {{"code", A::String}}, Runs::Async, VARNO_PENDING("poll_device_code")},
    {"list_websites", {}, Runs::Async, VARNO_PENDING("list_websites")},
    {"create_website",
     {{"name", A::String}, {"url", A::String}, {"competitors", A::StringArray}},
     Runs::Async, VARNO_PENDING("create_website")},
    {"get_brand_context_from_api", {{"websiteId", A::String}}, Runs::Async,
     VARNO_PENDING("get_brand_context_from_api")},
    {"get_account_info", {}, Runs::Async, VARNO_PENDING("get_account_info")},
    {"list_articles", {{"websiteId", A::String}, {"status", A::String, true}}, Runs::Async,
     VARNO_PENDING("list_articles")},
    {"get_article", {{"websiteId", A::String}, {"articleId", A::String}}, Runs::Async,
     VARNO_PENDING("get_article")},
    {"update_article",
     {{"websiteId", A::String}, {"articleId", A::String}, {"body", A::Any}},
     Runs::Async, VARNO_PENDING("update_article")},
    {"publish_article",
     {{"websiteId", A::String}, {"articleId", A::String}, {"url", A::String}},
     Runs::Async, VARNO_PENDING("publish_article")},
    {"list_comments", {{"websiteId", A::String}, {"articleId", A::String}}, Runs::Async,
     VARNO_PENDING("list_comments")},
    {"post_comment",
     {{"websiteId", A::String},
      {"articleId", A::String},
      {"selectedText", A::String},
      {"startOffset", A::Int64},
      {"endOffset", A::Int64},
      {"comment", A::String}},
     Runs::Async, VARNO_PENDING("post_comment")},
    {"resolve_comment",
     {{"websiteId", A::String}, {"articleId", A::String}, {"commentId", A::String}},
     Runs::Async, VARNO_PENDING("resolve_comment")},
    {"get_visibility_score", {{"websiteId", A::String}, {"companyName", A::String, true}},
     Runs::Async, VARNO_PENDING("get_visibility_score")},
    {"get_opportunities", {{"websiteId", A::String}}, Runs::Async,
     VARNO_PENDING("get_opportunities")},
    {"check_for_updates", {}, Runs::Async, VARNO_PENDING("check_for_updates")},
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

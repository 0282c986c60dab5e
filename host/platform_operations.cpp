#include "host/platform_operations.hpp"

#include <regex>

#include "host/app_config.hpp"
#include "host/child_process.hpp"
#include "host/command_args.hpp"

namespace varno {

namespace {

using A = ArgType;

const std::regex& open_rule() {
  static const std::regex rule(std::string(app_config().open_rule), std::regex::ECMAScript);
  return rule;
}

// Host events carry JSON null when the emitter gives no payload.
Json payload_of(const Json& args) {
  return args.is_object() && args.contains("payload") ? args["payload"] : Json();
}

Json options_of(const Json& args) { return args.is_object() ? args : Json::object(); }

struct Operation {
  std::string_view name;
  std::vector<ArgSpec> args;
  void (*run)(PlatformContext&, const CommandArgs&, const Json& raw, Reply& reply);
};

// The page filters delivered events by its own listeners, so subscribing needs no
// bookkeeping here: the host broadcasts and the page's bridge object dispatches.
const std::vector<Operation> kOperations = {
    {"event:listen",
     {{"event", A::String}},
     [](auto&, auto&, auto&, Reply& r) { r(Outcome::success()); }},
    {"event:unlisten",
     {{"event", A::String}},
     [](auto&, auto&, auto&, Reply& r) { r(Outcome::success()); }},
    {"event:emit",
     {{"event", A::String}},
     [](PlatformContext& p, const CommandArgs& a, const Json& raw, Reply& r) {
       p.host.shell.emit(a.str("event"), payload_of(raw));
       r(Outcome::success());
     }},
    {"event:emit_to",
     {{"target", A::String}, {"event", A::String}},
     [](PlatformContext& p, const CommandArgs& a, const Json& raw, Reply& r) {
       // The main window is the only target there is.
       if (a.str("target") == p.host.config.main_window.label)
         p.host.shell.emit(a.str("event"), payload_of(raw));
       r(Outcome::success());
     }},
    {"dialog:message",
     {{"message", A::String}},
     [](PlatformContext& p, const CommandArgs& a, const Json& raw, Reply& r) {
       p.dialogs.message(a.str("message"), options_of(raw), std::move(r));
     }},
    {"dialog:open",
     {},
     [](PlatformContext& p, const CommandArgs&, const Json& raw, Reply& r) {
       p.dialogs.open(options_of(raw), std::move(r));
     }},
    {"dialog:save",
     {},
     [](PlatformContext& p, const CommandArgs&, const Json& raw, Reply& r) {
       p.dialogs.save(options_of(raw), std::move(r));
     }},
    {"shell:open",
     {{"path", A::String}},
     [](PlatformContext&, const CommandArgs& a, const Json&, Reply& r) {
       r(shell_open(a.str("path")));
     }},
    {"deep_link:get_current",
     {},
     [](PlatformContext& p, const CommandArgs&, const Json&, Reply& r) {
       r(Outcome::success(p.launch_links.empty() ? Json() : Json(p.launch_links)));
     }},
};

}  // namespace

bool is_platform_operation(std::string_view name) {
  return name.find(':') != std::string_view::npos;
}

bool passes_open_rule(const std::string& address) {
  // libstdc++ matches `.+` by recursion, one stack frame per character, so a long link
  // would overflow the stack. The rule only looks at a scheme, one word character and
  // one more character, so its first few dozen characters decide it alike.
  constexpr std::size_t kDecidingPrefix = 256;
  return std::regex_search(address.substr(0, kDecidingPrefix), open_rule());
}

Outcome shell_open(const std::string& address) {
  if (!passes_open_rule(address))
    return Outcome::failure("shell:open refused \"" + address + "\": not allowed by the open rule");
  auto started = spawn_detached({"xdg-open", address});
  if (!started) return Outcome::failure(started.error);
  return Outcome::success();
}

void call_platform_operation(PlatformContext& platform, std::string_view name, const Json& args,
                             Reply reply) {
  const Operation* op = nullptr;
  if (is_permitted_operation(name))
    for (const auto& candidate : kOperations)
      if (candidate.name == name) op = &candidate;
  if (!op) {
    reply(Outcome::failure("operation " + std::string(name) + " is not allowed"));
    return;
  }
  auto converted = convert_args(op->name, op->args, args);
  if (auto* error = std::get_if<std::string>(&converted)) {
    reply(Outcome::failure(*error));
    return;
  }
  op->run(platform, std::get<CommandArgs>(converted), args, reply);
}

void dispatch_page_call(Dispatcher& dispatcher, PlatformContext& platform, std::string_view name,
                        const Json& args, Reply reply) {
  if (is_platform_operation(name))
    call_platform_operation(platform, name, args, std::move(reply));
  else
    dispatcher.dispatch(name, args, std::move(reply));
}

}  // namespace varno

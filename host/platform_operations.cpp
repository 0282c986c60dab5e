#include "host/platform_operations.hpp"

#include "host/command_args.hpp"
#include "host/opener.hpp"

namespace varno {

// One platform operation in flight: where it runs, the page's raw argument object (for
// payloads and dialog options, passed on as given) and the answer it owes.
struct PlatformCall {
  PlatformContext& platform;
  const Json& raw;
  Reply reply;
};

template <>
struct Supplies<PlatformCall, PlatformCall&> : std::true_type {
  static PlatformCall& from(PlatformCall& call) { return call; }
};

namespace {

// Host events carry JSON null when the emitter gives no payload.
Json payload_of(const Json& args) {
  return args.is_object() && args.contains("payload") ? args["payload"] : Json();
}

Json options_of(const Json& args) { return args.is_object() ? args : Json::object(); }

// The page filters delivered events by its own listeners, so subscribing needs no
// bookkeeping here: the host broadcasts and the page's bridge object dispatches.
void acknowledge(PlatformCall& c, const std::string&) { c.reply(Outcome::success()); }

void emit_event(PlatformCall& c, const std::string& event) {
  c.platform.host.shell.emit(event, payload_of(c.raw));
  c.reply(Outcome::success());
}

void emit_event_to(PlatformCall& c, const std::string& target, const std::string& event) {
  // The main window is the only target there is.
  if (target == c.platform.host.config.main_window.label)
    c.platform.host.shell.emit(event, payload_of(c.raw));
  c.reply(Outcome::success());
}

void show_message(PlatformCall& c, const std::string& message) {
  c.platform.dialogs.message(message, options_of(c.raw), std::move(c.reply));
}

void show_open_dialog(PlatformCall& c) { c.platform.dialogs.open(options_of(c.raw), std::move(c.reply)); }

void show_save_dialog(PlatformCall& c) { c.platform.dialogs.save(options_of(c.raw), std::move(c.reply)); }

void open_path(PlatformCall& c, const std::string& path) { c.reply(shell_open(path)); }

void current_deep_link(PlatformCall& c) {
  const auto& links = c.platform.launch_links;
  c.reply(Outcome::success(links.empty() ? Json() : Json(links)));
}

struct Operation {
  std::string_view name;
  Binding<PlatformCall, void> body;
};

template <auto Body, class... Keys>
Operation operation(std::string_view name, Keys... keys) {
  return {name, bind_body<PlatformCall, void, Body>(keys...)};
}

// The permission table: the page may call exactly these platform operations; every other
// "service:operation" (a window setter, say) is refused and nothing runs.
const std::vector<Operation> kOperations = {
    operation<&acknowledge>("event:listen", "event"),
    operation<&acknowledge>("event:unlisten", "event"),
    operation<&emit_event>("event:emit", "event"),
    operation<&emit_event_to>("event:emit_to", "target", "event"),
    operation<&show_message>("dialog:message", "message"),
    operation<&show_open_dialog>("dialog:open"),
    operation<&show_save_dialog>("dialog:save"),
    operation<&open_path>("shell:open", path_arg("path")),
    operation<&current_deep_link>("deep_link:get_current"),
};

}  // namespace

bool is_platform_operation(std::string_view name) {
  return name.find(':') != std::string_view::npos;
}

Outcome shell_open(const std::string& address) {
  return open_with_default_handler(address, OpenRule::Configured);
}

void call_platform_operation(PlatformContext& platform, std::string_view name, const Json& args,
                             Reply reply) {
  const Operation* op = nullptr;
  for (const auto& candidate : kOperations)
    if (candidate.name == name) op = &candidate;
  if (!op) {
    reply(Outcome::failure("operation " + std::string(name) + " is not allowed"));
    return;
  }
  auto converted = op->body.convert(op->name, args);
  if (auto* error = std::get_if<std::string>(&converted)) {
    reply(Outcome::failure(*error));
    return;
  }
  PlatformCall call{platform, args, std::move(reply)};
  std::get<Binding<PlatformCall, void>::Call>(converted)(call);
}

void dispatch_page_call(Dispatcher& dispatcher, PlatformContext& platform, std::string_view name,
                        const Json& args, Reply reply) {
  if (is_platform_operation(name))
    call_platform_operation(platform, name, args, std::move(reply));
  else
    dispatcher.dispatch(name, args, std::move(reply));
}

}  // namespace varno

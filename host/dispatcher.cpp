#include "host/dispatcher.hpp"

#include <exception>
#include <string>

#include "host/command_table.hpp"

namespace varno {

namespace {

Outcome run_body(const Command& command, const CommandArgs& args, HostHandle& host) {
  // A body that throws must not take the host down or leave the page's promise open.
  try {
    return command.body(args, host);
  } catch (const std::exception& e) {
    return Outcome::failure(std::string(command.name) + " failed: " + e.what());
  }
}

}  // namespace

void Dispatcher::dispatch(std::string_view name, const Json& args, Reply reply) {
  const Command* command = find_command(name);
  if (!command) {
    reply(Outcome::failure("command " + std::string(name) + " not found"));
    return;
  }
  auto converted = convert_args(command->name, command->args, args);
  if (auto* error = std::get_if<std::string>(&converted)) {
    reply(Outcome::failure(*error));
    return;
  }
  auto& typed = std::get<CommandArgs>(converted);
  if (command->runs == Runs::Sync) {
    reply(run_body(*command, typed, host_));
    return;
  }
  runtime_.post([command, typed = std::move(typed), reply = std::move(reply), this] {
    reply(run_body(*command, typed, host_));
  });
}

}  // namespace varno

#include "host/dispatcher.hpp"

#include <exception>
#include <string>

namespace varno {

namespace {

Outcome run_body(const Command& command, const CommandBinding::Call& call, HostHandle& host) {
  // A body that throws must not take the host down or leave the page's promise open.
  try {
    return call(host);
  } catch (const std::exception& e) {
    return Outcome::failure(std::string(command.name) + " failed: " + e.what());
  } catch (...) {
    // Not an exception class (a thrown int, say): nothing in it can be told.
    return Outcome::failure(std::string(command.name) + " failed: unknown error");
  }
}

}  // namespace

void Dispatcher::dispatch(std::string_view name, const Json& args, Reply reply) {
  const Command* command = find_command(table_, name);
  if (!command) {
    reply(Outcome::failure("command " + std::string(name) + " not found"));
    return;
  }
  auto converted = command->convert(args);
  if (auto* error = std::get_if<std::string>(&converted)) {
    reply(Outcome::failure(*error));
    return;
  }
  auto& call = std::get<CommandBinding::Call>(converted);
  if (command->runs == Runs::Sync) {
    reply(run_body(*command, call, host_));
    return;
  }
  runtime_.post([command, call = std::move(call), reply = std::move(reply), this] {
    reply(run_body(*command, call, host_));
  });
}

}  // namespace varno

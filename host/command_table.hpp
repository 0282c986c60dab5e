#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "host/command_args.hpp"
#include "host/host_handle.hpp"
#include "host/outcome.hpp"

namespace varno {

enum class Runs { Sync, Async };

struct Command {
  std::string_view name;
  std::vector<ArgSpec> args;
  Runs runs;
  std::function<Outcome(const CommandArgs&, HostHandle&)> body;
};

// The one list of every command the page may call.
const std::vector<Command>& command_table();

// Exact, byte-for-byte lookup; nullptr for an unknown name.
const Command* find_command(std::string_view name);

}  // namespace varno

#pragma once

#include <string_view>
#include <vector>

#include "core/outcome.hpp"
#include "core/task_runtime.hpp"
#include "host/command_table.hpp"
#include "host/host_handle.hpp"
#include "host/shell/reply.hpp"

namespace varno {

class Dispatcher {
 public:
  // `table` is the page's command table; a test may hand in entries of its own.
  Dispatcher(HostHandle& host, TaskRuntime& runtime,
             const std::vector<Command>& table = command_table())
      : host_(host), runtime_(runtime), table_(table) {}

  // Synchronous commands and every rejected call are answered before this returns;
  // asynchronous ones are answered when their task completes.
  void dispatch(std::string_view name, const Json& args, Reply reply);

 private:
  HostHandle& host_;
  TaskRuntime& runtime_;
  const std::vector<Command>& table_;
};

}  // namespace varno

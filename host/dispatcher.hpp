#pragma once

#include <string_view>

#include "core/outcome.hpp"
#include "core/task_runtime.hpp"
#include "host/host_handle.hpp"
#include "host/shell/reply.hpp"

namespace varno {

class Dispatcher {
 public:
  Dispatcher(HostHandle& host, TaskRuntime& runtime) : host_(host), runtime_(runtime) {}

  // Synchronous commands and every rejected call are answered before this returns;
  // asynchronous ones are answered when their task completes.
  void dispatch(std::string_view name, const Json& args, Reply reply);

 private:
  HostHandle& host_;
  TaskRuntime& runtime_;
};

}  // namespace varno

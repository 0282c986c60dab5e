#pragma once

#include <functional>
#include <string_view>

#include "host/host_handle.hpp"
#include "host/outcome.hpp"
#include "host/task_runtime.hpp"

namespace varno {

// Receives one call's answer. For asynchronous commands it runs on a worker thread;
// the shell that owns the page moves it to its UI thread.
using Reply = std::function<void(const Outcome&)>;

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

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/app_config.hpp"
#include "core/outcome.hpp"
#include "core/places.hpp"
#include "core/task_runtime.hpp"
#include "host/deep_link_intake.hpp"
#include "host/dispatcher.hpp"
#include "host/host_handle.hpp"
#include "host/managed_state.hpp"
#include "host/platform_operations.hpp"
#include "host/shell/dialogs.hpp"
#include "host/shell/reply.hpp"
#include "host/shell/shell.hpp"
#include "store/store_file.hpp"

namespace varno {

// The host's parts built from the shell that shows the page, the dialogs it offers (the
// window, or varno-bridge's lines; neither is owned) and the user's and the service's places
// (places_from_environment in a program, a temporary home in a test). Tasks are neither
// cancelled nor awaited when the page goes, so the parts live as long as a task may run: to
// the end of the process, or until the runtime is idle.
struct HostParts {
  HostParts(Shell& shell, Dialogs& dialogs, Places where)
      : places(std::move(where)),
        store(store_file(places)),
        handle{app_config(), places, channel, deep_links, shell, store},
        platform{handle, dialogs, {}},
        dispatcher(handle, runtime) {}

  HostParts(const HostParts&) = delete;
  HostParts& operator=(const HostParts&) = delete;

  // Every call from the page: a platform operation or a command of the table.
  void page_call(std::string_view name, const Json& args, Reply reply) {
    dispatch_page_call(dispatcher, platform, name, args, std::move(reply));
  }

  // The platform's launch links, once the page's window exists.
  void started(const std::vector<std::string>& links) {
    platform.launch_links = links;
    intake_links(handle, links);
  }

  // Links a later launch forwarded to this instance.
  void links_opened(const std::vector<std::string>& links) { intake_links(handle, links); }

  const Places places;
  ChannelState channel;
  PendingDeepLinks deep_links;
  Store store;  // opened on its first command
  HostHandle handle;
  PlatformContext platform;
  TaskRuntime runtime;
  Dispatcher dispatcher;
};

}  // namespace varno

#include "host/run.hpp"

#include <exception>
#include <iostream>
#include <memory>

#include "core/app_config.hpp"
#include "core/task_runtime.hpp"
#include "host/deep_link_intake.hpp"
#include "host/dispatcher.hpp"
#include "host/managed_state.hpp"
#include "host/platform_operations.hpp"
#include "host/shell/window_shell.hpp"

namespace varno {

namespace {

constexpr int kShellFailureStatus = 101;

// Everything a command task can reach. It ends when run() returns, before static objects
// do, and only once every task has finished: the host never cancels one, and their late
// answers find the window gone.
struct Host {
  explicit Host(const AppConfig& config)
      : shell(make_window_shell(config)),
        handle{config, channel, deep_links, *shell},
        platform{handle, *shell, {}},
        dispatcher(handle, runtime) {}

  std::unique_ptr<WindowShell> shell;  // with its dialog and deep-link services
  ChannelState channel;
  PendingDeepLinks deep_links;
  HostHandle handle;
  PlatformContext platform;
  TaskRuntime runtime;
  Dispatcher dispatcher;
};

}  // namespace

int run(int argc, char** argv) {
  try {
    auto owned = std::make_unique<Host>(app_config());
    Host& host = *owned;
    host.shell->install({
        .on_page_call =
            [&host](const std::string& name, const Json& args, Reply reply) {
              dispatch_page_call(host.dispatcher, host.platform, name, args, std::move(reply));
            },
        // The start-up hook: the launch links, once the main window exists.
        .on_started =
            [&host](const std::vector<std::string>& links) {
              host.platform.launch_links = links;
              intake_links(host.handle, links);
            },
        .on_links_opened =
            [&host](const std::vector<std::string>& links) { intake_links(host.handle, links); },
    });
    int status = host.shell->run(argc, argv);
    host.runtime.wait_idle();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "Varno could not be run: " << e.what() << std::endl;
    return kShellFailureStatus;
  }
}

}  // namespace varno

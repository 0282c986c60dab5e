#include "host/run.hpp"

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "core/app_config.hpp"
#include "core/file_io.hpp"
#include "core/places.hpp"
#include "host/composition.hpp"
#include "host/shell/window_shell.hpp"

namespace varno {

namespace {

constexpr int kShellFailureStatus = 101;

int could_not_run(const std::string& why) {
  std::cerr << "Varno could not be run: " << why << std::endl;
  return kShellFailureStatus;
}

// Everything a command task can reach. It ends when run() returns, before static objects
// do, and only once every task has finished: the host never cancels one, and their late
// answers find the window gone.
struct Host {
  Host(const AppConfig& config, Places places)
      : shell(make_window_shell(config, places.service_origin)),
        parts(*shell, *shell, std::move(places)) {}

  std::unique_ptr<WindowShell> shell;  // with its dialog and deep-link services
  HostParts parts;
};

}  // namespace

int run(int argc, char** argv) {
  ignore_file_size_signal();
  try {
    // The one place the environment is read: the parts are handed what it names.
    auto owned = std::make_unique<Host>(app_config(), places_from_environment());
    Host& host = *owned;
    host.shell->install({
        .on_page_call =
            [&host](const std::string& name, const Json& args, Reply reply) {
              host.parts.page_call(name, args, std::move(reply));
            },
        // The start-up hook: the launch links, once the main window exists.
        .on_started = [&host](const std::vector<std::string>& links) { host.parts.started(links); },
        .on_links_opened =
            [&host](const std::vector<std::string>& links) { host.parts.links_opened(links); },
    });
    Result<int> status = host.shell->run(argc, argv);
    host.parts.runtime.wait_idle();
    return status ? *status : could_not_run(status.error());
  } catch (const std::exception& e) {
    // A library's own failure while the parts are put together.
    return could_not_run(e.what());
  }
}

}  // namespace varno

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_config.hpp"
#include "core/result.hpp"
#include "host/shell/dialogs.hpp"
#include "host/shell/reply.hpp"
#include "host/shell/shell.hpp"

namespace varno {

// A page call as the window receives it: a command or "service:operation" name and its
// argument object. `reply` may be called later and from any thread.
using PageCallHandler = std::function<void(const std::string& name, const Json& args, Reply reply)>;

// URL arguments from the command line, in order: the first instance's own (its launch
// links) or those a later launch forwarded to it.
using LinksHandler = std::function<void(const std::vector<std::string>& links)>;

// The platform's application: one window "main" showing the embedded page, single
// instance. Also the Shell that the core emits events and raises the window through,
// and the native dialogs the page's platform operations show.
class WindowShell : public Shell, public Dialogs {
 public:
  struct Hooks {
    PageCallHandler on_page_call;
    // Runs once, after the main window exists, with the launch links.
    LinksHandler on_started;
    // Runs for each later launch, with the links it forwarded.
    LinksHandler on_links_opened;
  };

  virtual void install(Hooks hooks) = 0;

  // Runs until the application quits and answers the exit status. A later launch hands
  // its arguments to the running instance and answers that instance's status. Fails when
  // the shell cannot be built or run (no display, no application registration).
  virtual Result<int> run(int argc, char** argv) = 0;
};

// Prepares the platform's application from the fixed configuration, for a page that talks
// to the service at `service_origin`.
std::unique_ptr<WindowShell> make_window_shell(const AppConfig& config, std::string service_origin);

}  // namespace varno

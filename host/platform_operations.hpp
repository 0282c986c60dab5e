#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.hpp"
#include "host/dispatcher.hpp"
#include "host/host_handle.hpp"
#include "host/opener.hpp"
#include "host/shell/dialogs.hpp"

namespace varno {

// What the platform operations act on, supplied by the shell that hosts the page.
struct PlatformContext {
  HostHandle& host;
  Dialogs& dialogs;
  // The links the application was launched with ("deep_link:get_current").
  std::vector<std::string> launch_links;
};

// Names of the form "service:operation" are platform operations; commands have no colon.
bool is_platform_operation(std::string_view name);

// "shell:open": opens an address with the desktop's default handler under the configured
// open rule (host/opener.hpp).
Outcome shell_open(const std::string& address);

// Runs a platform operation the permission table allows; any other one is refused
// with an error and nothing runs. Quick operations answer before this returns;
// dialogs answer when the user (or a test) has answered them.
void call_platform_operation(PlatformContext& platform, std::string_view name, const Json& args,
                             Reply reply);

// Every call from the page: platform operations by name, everything else through
// the command table.
void dispatch_page_call(Dispatcher& dispatcher, PlatformContext& platform, std::string_view name,
                        const Json& args, Reply reply);

}  // namespace varno

/*
 * Commands that make one call on the opener or the shell, or read the configuration, and wrap the
 * result in an Outcome for the caller.
 */
#include "host/registry_commands.hpp"

#include "host/opener.hpp"

namespace varno {

Outcome open_url(const std::string& url) {
  return open_with_default_handler(url, OpenRule::WebAddress);
}

Outcome get_app_version(const AppConfig& config) {
  return Outcome::success(std::string(config.version));
}

Outcome quit_app(Shell& shell) {
  shell.quit_app();
  return Outcome::success();
}

Outcome notify(Shell& shell, const std::string& title, const std::string& body,
               const std::string& action) {
  // Checked before the shell is called, so an unknown action shows no notification.
  if (action != "show-chat" && action != "show-setup")
    return Outcome::failure("Unknown notification action: " + action);
  shell.notify({title, body, action});
  return Outcome::success();
}

Outcome present_window(Shell& shell) {
  shell.present_main_window();
  return Outcome::success();
}

}  // namespace varno

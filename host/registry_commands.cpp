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

}  // namespace varno

#include "host/registry_commands.hpp"

#include "core/child_process.hpp"
#include "host/mail_links.hpp"

namespace varno {

namespace {

bool starts_with_ci(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The address can come from the service, so a file path, an option-like word or a
// local scheme must never reach the opener.
bool is_openable(const std::string& url) {
  for (std::string_view scheme : {"http://", "https://"})
    if (starts_with_ci(url, scheme) && url.size() > scheme.size()) return true;
  for (std::string_view scheme : {"mailto:", "tel:"})
    if (starts_with_ci(url, scheme) && url.size() > scheme.size()) return true;
  return false;
}

}  // namespace

Outcome open_url(const std::string& url) {
  if (auto refused = mail_attachment_refusal(url)) return Outcome::failure(*refused);
  if (!is_openable(url))
    return Outcome::failure("Refusing to open \"" + url +
                            "\": only http, https, mailto and tel addresses are opened");
  auto started = spawn_detached({"xdg-open", url});
  if (!started) return Outcome::failure(started.error);
  return Outcome::success();
}

Outcome get_app_version(const AppConfig& config) {
  return Outcome::success(std::string(config.version));
}

}  // namespace varno

#include "host/opener.hpp"

#include <cctype>
#include <optional>
#include <regex>
#include <string_view>

#include "core/app_config.hpp"
#include "core/child_process.hpp"
#include "host/mail_links.hpp"
#include "shared/constants.hpp"

namespace varno {

namespace {

bool starts_with_ci(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool is_web_address(const std::string& url) {
  for (std::string_view scheme : kOpenedLinkSchemes)
    if (starts_with_ci(url, scheme) && url.size() > scheme.size()) return true;
  return false;
}

const std::regex& configured_rule() {
  static const std::regex rule(std::string(app_config().open_rule), std::regex::ECMAScript);
  return rule;
}

std::optional<std::string> rule_refusal(const std::string& address, OpenRule rule) {
  switch (rule) {
    case OpenRule::WebAddress:
      if (is_web_address(address)) return std::nullopt;
      return "Refusing to open \"" + address +
             "\": only http, https, mailto and tel addresses are opened";
    case OpenRule::Configured:
      if (passes_open_rule(address)) return std::nullopt;
      return "shell:open refused \"" + address + "\": not allowed by the open rule";
  }
  return "Refusing to open \"" + address + "\"";
}

}  // namespace

bool passes_open_rule(const std::string& address) {
  // libstdc++ matches `.+` by recursion, one stack frame per character, so a long link
  // would overflow the stack. The rule only looks at a scheme, one word character and
  // one more character, so its first few dozen characters decide it alike.
  constexpr std::size_t kDecidingPrefix = 256;
  return std::regex_search(address.substr(0, kDecidingPrefix), configured_rule());
}

Outcome open_with_default_handler(const std::string& address, OpenRule rule) {
  std::optional<std::string> refused = mail_attachment_refusal(address);
  if (!refused) refused = rule_refusal(address, rule);
  if (refused) return Outcome::failure(*refused);
  if (Result<pid_t> started = spawn_detached({"xdg-open", address}); !started)
    return started.reason();
  return Outcome::success();
}

}  // namespace varno

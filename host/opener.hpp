#pragma once

#include <string>

#include "core/outcome.hpp"

namespace varno {

// The rule an address must pass before the desktop's opener sees it.
enum class OpenRule {
  // `open_url`: absolute http, https, mailto and tel addresses, scheme in any case. The
  // address can come from the service, so a file path, an option-like word or a local
  // scheme never reaches the opener.
  WebAddress,
  // "shell:open": the configured open rule, a regular expression.
  Configured,
};

// Every address the host opens goes through here: a mail link that attaches files is
// refused, then `rule` decides, and only then is the address handed to xdg-open (found on
// PATH) as its only argument, without a shell and without waiting. A refused address
// starts nothing and answers the refusal.
Outcome open_with_default_handler(const std::string& address, OpenRule rule);

// Whether `address` matches the configured open rule.
bool passes_open_rule(const std::string& address);

}  // namespace varno

#pragma once

#include <string>
#include <vector>

#include "host/host_handle.hpp"

namespace varno {

// Intake of one link exactly as received: validated, queued, signalled, window raised.
// Never fails; an invalid link is dropped silently.
void queue_deep_link(HostHandle& host, const std::string& url);

// Links from the platform (launch arguments, or arguments forwarded by a later
// instance), in order: each is parsed as a URL and its serialised form queued; a string
// that is not a URL at all is ignored.
void intake_links(HostHandle& host, const std::vector<std::string>& links);

}  // namespace varno

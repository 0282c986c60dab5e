#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/outcome.hpp"
#include "host/host_handle.hpp"

namespace varno {

// Intake of one link exactly as received: validated, queued, signalled, window raised.
// Never fails; an invalid link is dropped silently.
void queue_deep_link(HostHandle& host, const std::string& url);

// Links from the platform (launch arguments, or arguments forwarded by a later
// instance), in order: each is parsed as a URL and its serialised form queued; a string
// that is not a URL at all is ignored.
void intake_links(HostHandle& host, const std::vector<std::string>& links);

// The command take_pending_deep_links: empties the queue and answers the payloads of the
// links that still parse, in arrival order. A poisoned queue answers [] and stays as it is.
Json take_pending_deep_links(PendingDeepLinks& queue);

// Runs `update` on the queued URLs under the queue's lock. An exception escaping `update`
// poisons the queue and propagates; once poisoned, `update` is never run again and the
// answer is false.
bool with_pending_links(PendingDeepLinks& queue,
                        const std::function<void(std::vector<std::string>&)>& update);

}  // namespace varno

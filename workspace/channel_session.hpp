#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"
#include "workspace/channel_state.hpp"

namespace varno {

// Ends a companion tool left listening on the port by an earlier start, then opens a
// terminal window that runs the companion tool's chat channel on it in `working_dir` (else
// the home folder, else /tmp). Fails, starting nothing, while another program holds the
// port or when another user could have changed the tool (workspace/companion_trust.hpp).
// Answers the port and records it in `channel`; the session is neither kept nor waited for
// and outlives the host.
Outcome start_channel_session(const Places& places, ChannelState& channel,
                              std::optional<std::uint16_t> port,
                              std::optional<std::string> working_dir);

// What holds the port: "free" when nothing listens on 127.0.0.1 there, "companion" when a
// listener runs the companion tool (found as port clearing finds it, and only a tool no
// other user could have changed), else "other". Never fails.
Outcome probe_chat_port(const Places& places, std::uint16_t port);

// True when something accepts TCP connections on 127.0.0.1 at the port; never fails.
Outcome check_channel_ready(std::uint16_t port);

}  // namespace varno

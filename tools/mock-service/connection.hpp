#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "tools/mock-service/mock_state.hpp"

namespace mock {

// Serves one keep-alive connection until the peer closes it. Runs on its own thread,
// so a delayed or stalled answer never holds up another connection.
void serve_connection(boost::asio::ip::tcp::socket socket, MockState& state);

}  // namespace mock

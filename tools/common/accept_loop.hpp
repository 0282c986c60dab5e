#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>

namespace varno {

// How long an accept loop rests after a failed accept. A process out of descriptors (EMFILE,
// ENFILE) still has the waiting connection, which keeps the listening socket ready: trying
// again at once would spin a core until a descriptor is freed.
inline constexpr std::chrono::milliseconds kAcceptPause{100};

// Accepts connections on `acceptor` until it is closed or its io_context stops, handing each
// to `on_socket`; after any failed accept it waits kAcceptPause on `pause` first. Both must
// outlive the loop.
inline void accept_forever(boost::asio::ip::tcp::acceptor& acceptor,
                           boost::asio::steady_timer& pause,
                           std::function<void(boost::asio::ip::tcp::socket)> on_socket) {
  acceptor.async_accept(
      [&acceptor, &pause, on_socket = std::move(on_socket)](
          const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket) mutable {
        if (ec == boost::asio::error::operation_aborted) return;
        if (!ec) {
          on_socket(std::move(socket));
          return accept_forever(acceptor, pause, std::move(on_socket));
        }
        pause.expires_after(kAcceptPause);
        pause.async_wait([&acceptor, &pause, on_socket = std::move(on_socket)](
                             const boost::system::error_code& waited) mutable {
          if (!waited) accept_forever(acceptor, pause, std::move(on_socket));
        });
      });
}

}  // namespace varno

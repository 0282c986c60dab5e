/*
 * Loopback networking for tests: picking a port, polling until a server is up, then talking to it
 * over a blocking WebSocket client. Connecting and writing are synchronous, while reading runs an
 * asynchronous read on the client's own io_context so that it can be cut off after a time limit.
 * The io_context, stream and buffer live together in State, and receive_type is a loop over
 * receive.
 */
#include "tests/unit/support/channel_client.hpp"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <stdexcept>
#include <thread>

#include "workspace/channel_session.hpp"

namespace varno::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

std::uint16_t free_loopback_port() {
  // Port 0 lets the system choose. The acceptor closes on return, so the number is not reserved
  // for the caller.
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

bool accepts(std::uint16_t port) { return check_channel_ready(port).value() == true; }

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it runs at least once, and once more after the
  // sleep that crosses the deadline.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct ChannelClient::State {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
};

ChannelClient::ChannelClient(std::uint16_t port, const std::string& origin)
    : state_(std::make_unique<State>()) {
  state_->ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  // The decorator edits the upgrade request, so it has to be set before the handshake sends it.
  if (!origin.empty())
    state_->ws.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& request) { request.set("Origin", origin); }));
  state_->ws.handshake("127.0.0.1:" + std::to_string(port), "/ws");
}

ChannelClient::~ChannelClient() {
  // Drops the TCP connection without a WebSocket closing handshake. The error goes into a variable
  // because a destructor must not throw.
  beast::error_code ignored;
  state_->ws.next_layer().close(ignored);
}

void ChannelClient::send_text(const std::string& text) {
  state_->ws.text(true);
  state_->ws.write(asio::buffer(text));
}

void ChannelClient::send_binary(const std::string& bytes) {
  state_->ws.binary(true);
  state_->ws.write(asio::buffer(bytes));
}

nlohmann::json ChannelClient::receive(std::chrono::milliseconds limit) {
  for (;;) {
    bool done = false;
    beast::error_code error;
    // The buffer still holds the previous frame, and a read appends to it.
    state_->buffer.clear();
    state_->ws.async_read(state_->buffer, [&](beast::error_code ec, std::size_t) {
      error = ec;
      done = true;
    });
    // run_for leaves the io_context stopped once it runs out of work. Without restart the next
    // receive would return at once and look like a timeout.
    state_->io.restart();
    state_->io.run_for(limit);
    if (!done) {
      state_->ws.next_layer().close(error);
      throw std::runtime_error("no frame within the time limit");
    }
    if (error) throw beast::system_error(error);
    // A binary frame is dropped and the wait starts again with the full limit.
    if (state_->ws.got_text())
      return nlohmann::json::parse(beast::buffers_to_string(state_->buffer.data()));
  }
}

std::uint16_t ChannelClient::close_code() const { return state_->ws.reason().code; }

nlohmann::json ChannelClient::receive_type(std::string_view type, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The limit covers all frames together: with 500 ms, a frame of another type after 200 ms
    // leaves 300. The floor of 1 ms still lets a frame that is already there be read after the
    // deadline; otherwise receive throws.
    nlohmann::json frame = receive(std::max(left, std::chrono::milliseconds(1)));
    if (frame.value("type", "") == type) return frame;
  }
}

}  // namespace varno::testing

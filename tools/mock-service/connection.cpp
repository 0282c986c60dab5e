#include "tools/mock-service/connection.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <thread>

namespace mock {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// Holds a stalled request open until the peer goes away or the control API releases it.
void stall(tcp::socket& socket, MockState& state) {
  const std::uint64_t generation = state.release_generation();
  for (;;) {
    if (state.wait_for_release(generation, 200)) return;
    pollfd fd{socket.native_handle(), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
      char buf[4096];
      if (recv(fd.fd, buf, sizeof buf, 0) <= 0) return;
    }
  }
}

RecordedRequest record(const http::request<http::string_body>& req) {
  RecordedRequest r;
  r.method = std::string(req.method_string());
  r.target = std::string(req.target());
  for (const auto& field : req)
    r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  r.body = req.body();
  return r;
}

// A response whose announced length exceeds what is sent; the connection then closes.
void write_truncated(tcp::socket& socket, const Reply& reply) {
  std::string raw = "HTTP/1.1 " + std::to_string(reply.status) + " Truncated\r\n";
  for (const auto& [name, value] : reply.headers) raw += name + ": " + value + "\r\n";
  raw += "Content-Length: " + std::to_string(reply.body.size() + 100) + "\r\n\r\n" + reply.body;
  beast::error_code ec;
  boost::asio::write(socket, boost::asio::buffer(raw), ec);
}

}  // namespace

void serve_connection(tcp::socket socket, MockState& state) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    beast::error_code ec;
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    const auto& req = parser.get();
    const Reply reply = state.handle(record(req));

    if (reply.stall) return stall(socket, state);
    if (reply.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
    if (reply.truncate) return write_truncated(socket, reply);

    http::response<http::string_body> res{static_cast<http::status>(reply.status), req.version()};
    for (const auto& [name, value] : reply.headers) res.insert(name, value);
    res.body() = reply.body;
    res.keep_alive(req.keep_alive());
    res.prepare_payload();
    http::write(socket, res, ec);
    if (ec || !res.keep_alive()) break;
  }
  beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace mock

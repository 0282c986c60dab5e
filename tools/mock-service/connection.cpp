#include "tools/mock-service/connection.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <thread>

namespace mock {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

// Room for a scripted body as large as the client's largest bound (64 MiB), with its rule.
constexpr std::uint64_t kMaxRequestBody = 80 * 1024 * 1024;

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

// The status line and headers of a hand-written response, ending with `length_header`.
std::string head(const Reply& reply, const std::string& length_header) {
  std::string raw = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
  for (const auto& [name, value] : reply.headers) raw += name + ": " + value + "\r\n";
  return raw + length_header + "\r\n\r\n";
}

// A response whose announced length exceeds what is sent; the connection then closes.
void write_truncated(tcp::socket& socket, const Reply& reply) {
  const std::string length = "Content-Length: " + std::to_string(reply.body.size() + 100);
  beast::error_code ec;
  boost::asio::write(socket, boost::asio::buffer(head(reply, length) + reply.body), ec);
}

// A chunked body that never ends: the reply's body (64 KiB of blanks when it has none)
// again and again, as fast as the peer takes it, until the peer goes away.
void write_endless(tcp::socket& socket, const Reply& reply) {
  const std::string piece = reply.body.empty() ? std::string(64 * 1024, ' ') : reply.body;
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
  const std::string chunk = size + piece + "\r\n";
  beast::error_code ec;
  boost::asio::write(socket, boost::asio::buffer(head(reply, "Transfer-Encoding: chunked")), ec);
  while (!ec) boost::asio::write(socket, boost::asio::buffer(chunk), ec);
}

// The announced body, one byte at a time with a pause before each, until it is all sent or
// the peer goes away.
void write_dripping(tcp::socket& socket, const Reply& reply) {
  beast::error_code ec;
  const std::string length = "Content-Length: " + std::to_string(reply.body.size());
  boost::asio::write(socket, boost::asio::buffer(head(reply, length)), ec);
  for (std::size_t i = 0; !ec && i < reply.body.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(reply.drip_ms));
    boost::asio::write(socket, boost::asio::buffer(&reply.body[i], 1), ec);
  }
}

}  // namespace

void serve_connection(tcp::socket socket, MockState& state) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(kMaxRequestBody);
    beast::error_code ec;
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    const auto& req = parser.get();
    const Reply reply = state.handle(record(req));

    if (reply.stall) return stall(socket, state);
    if (reply.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
    if (reply.truncate) return write_truncated(socket, reply);
    if (reply.endless) return write_endless(socket, reply);
    if (reply.drip_ms > 0) return write_dripping(socket, reply);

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

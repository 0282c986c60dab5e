/*
 * Serves the embedded page over HTTP on loopback and carries its calls and the host's events over
 * a WebSocket. An accepted socket starts as an HttpSession, which answers page requests itself and
 * hands a permitted upgrade to a BridgeSession. Handlers run on the one thread inside
 * PageServer::run, so sessions and their queues need no locks; other threads get in through
 * asio::post. Sessions refer to PageServerState without owning it, so it has to outlive the
 * running loop.
 */
#include "tools/varno-bridge/page_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <csignal>
#include <deque>
#include <vector>

#include "host/shell/page_bundle.hpp"
#include "host/shell/reply.hpp"
#include "core/json.hpp"
#include "tools/common/accept_loop.hpp"
#include "tools/varno-bridge/served_page.hpp"

namespace varno {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {

// Page calls carry article bodies and the like; anything bigger is not a page call.
constexpr std::size_t kMaxMessage = 16 * 1024 * 1024;

// Marked no-store because the HTML page contains the token. prepare_payload derives Content-Length
// from the body and so must come after it is set. Any status but 200 also ends the connection.
Response text_response(const Request& req, http::status status, std::string body,
                       std::string content_type = "text/plain; charset=utf-8") {
  Response res{status, req.version()};
  res.set(http::field::content_type, content_type);
  res.set(http::field::cache_control, "no-store");
  res.set("Content-Security-Policy", kPagePolicy);
  res.body() = std::move(body);
  res.prepare_payload();
  res.keep_alive(status == http::status::ok && req.keep_alive());
  return res;
}

// Owned by its own pending operations: their handlers hold a shared_ptr, and once none is left the
// session and its socket go away. call_ refers to the PageCall in PageServerState.
class BridgeSession : public std::enable_shared_from_this<BridgeSession> {
 public:
  BridgeSession(tcp::socket socket, const PageCall& call) : ws_(std::move(socket)), call_(call) {}

  void start(Request req) {
    // A longer message fails the read, which ends the reading loop.
    ws_.read_message_max(kMaxMessage);
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->read();
    });
  }

  // On the server's thread.
  void send(std::string text) {
    // A WebSocket stream allows one write at a time. A size of 1 after the push means nothing is
    // in flight, so writing starts here; at 2 or more, the completion of the current write picks
    // up the new text.
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) write_next();
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      std::string text = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer, so the message just copied out must be dropped or it
      // would be joined to the next one.
      self->buffer_.consume(self->buffer_.size());
      self->handle(text);
      self->read();
    });
  }

  void handle(const std::string& text) {
    Json message = parse_json(text).value_or(nullptr);
    // value() throws on anything but an object, hence the check first. Text that is not JSON is
    // answered with a null id.
    Json id = message.is_object() ? message.value("id", Json()) : Json();
    // Answers come from worker threads too; they are sent from the server's thread. A
    // call in flight (a dialog nobody answers, say) must not keep a closed page's
    // session, and its socket, alive past the server.
    Reply reply = [weak = weak_from_this(), id](const Outcome& outcome) {
      auto self = weak.lock();
      if (!self) return;
      // From here the session is held strongly, so it survives until the posted send has run. The
      // text is built on the thread that delivers the answer.
      asio::post(self->ws_.get_executor(), [self, text = reply_text(outcome, &id)]() mutable {
        self->send(std::move(text));
      });
    };
    if (!message.is_object() || !message.contains("name") || !message["name"].is_string()) {
      reply(Outcome::failure("bridge message needs a string \"name\""));
      return;
    }
    call_(message["name"].get<std::string>(), message.value("args", Json::object()), reply);
  }

  void write_next() {
    ws_.text(true);
    // asio::buffer does not copy, so the text stays at the front of the queue until the write
    // completes. Adding to the back of a deque leaves references to its elements valid. After a
    // failed write the entry stays, so the size cannot return to 1 and no later send starts
    // another write.
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) return;
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->write_next();
                    });
  }

  websocket::stream<tcp::socket> ws_;
  const PageCall& call_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
};

}  // namespace

struct PageServerState {
  // Declared first and so destroyed last, since the acceptor, the timer and the signal set need it
  // in their destructors. The hint 1 tells Asio that one thread runs it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  asio::signal_set signals{io, SIGINT, SIGTERM};
  std::uint16_t port = 0;
  std::string token = random_token();
  std::string service_origin;
  PageCall call;
  // Weak, so that the list does not keep closed pages alive. Expired entries are cleared when the
  // next bridge opens.
  std::vector<std::weak_ptr<BridgeSession>> sessions;
  bool interrupted = false;

  void open_bridge(tcp::socket socket, Request req) {
    auto session = std::make_shared<BridgeSession>(std::move(socket), call);
    std::erase_if(sessions, [](const auto& s) { return s.expired(); });
    sessions.push_back(session);
    session->start(std::move(req));
  }

  // Why an upgrade request may not open the bridge, or nothing when it may.
  std::optional<Response> refuse_bridge(const Request& req) const {
    auto target = std::string_view(req.target());
    if (target.substr(0, target.find('?')) != kBridgeSocketPath)
      return text_response(req, http::status::not_found, "not found\n");
    auto host = std::string_view(req[http::field::host]);
    auto origin = std::string_view(req[http::field::origin]);
    if (!is_own_host(host, port) || origin != "http://" + std::string(host) ||
        !carries_token(target))
      return text_response(req, http::status::forbidden, "forbidden\n");
    return std::nullopt;
  }

  bool carries_token(std::string_view target) const {
    auto given = query_param(target, "token");
    return given && same_secret(*given, token);
  }

  Response page_response(const Request& req) const {
    // Checked ahead of method and path, so a request under a foreign host name learns nothing
    // about which files exist.
    if (!is_own_host(req[http::field::host], port))
      return text_response(req, http::status::forbidden, "forbidden\n");
    if (req.method() != http::verb::get)
      return text_response(req, http::status::method_not_allowed, "method not allowed\n");
    auto target = std::string_view(req.target());
    auto path = target.substr(0, target.find('?'));
    if (path == kBridgeScriptPath)
      return text_response(req, http::status::ok, bridge_script_file(),
                           content_type_for(kBridgeScriptPath));
    auto file = page_file(path);
    if (!file) return text_response(req, http::status::not_found, "not found\n");
    if (file->content_type.starts_with("text/html")) {
      // The page carries the token, so only a client that already holds it gets it. The
      // files the page loads carry nothing secret, and its module imports send no token.
      if (!carries_token(target)) return text_response(req, http::status::forbidden, "forbidden\n");
      // The token and service origin are put into this response's copy of the page on the way out.
      file->body = insert_at_head_start(file->body, bridge_script_element(token, service_origin));
    }
    return text_response(req, http::status::ok, std::move(file->body), file->content_type);
  }
};

namespace {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, PageServerState& server)
      : stream_(std::move(socket)), server_(server) {}

  void read() {
    // Parsing needs an empty message; without this, a second request on a kept connection would
    // mix with the first. buffer_ is kept, as it may already hold the start of the next request.
    req_ = {};
    // The deadline also covers writing the reply, since it stays in force until the next round
    // sets a new one.
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read(stream_, buffer_, req_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->handle();
                     });
  }

 private:
  void handle() {
    if (websocket::is_upgrade(req_)) {
      if (auto refusal = server_.refuse_bridge(req_)) {
        respond(std::move(*refusal));
        return;
      }
      // The WebSocket stream brings its own timeouts, so the HTTP deadline is turned off before
      // the socket is handed over. With no operation pending, this session then ends.
      stream_.expires_never();
      server_.open_bridge(stream_.release_socket(), std::move(req_));
      return;
    }
    respond(server_.page_response(req_));
  }

  void respond(Response res) {
    // The write refers to the response until it completes, so the handler shares ownership of it.
    auto shared = std::make_shared<Response>(std::move(res));
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
                        if (ec || !shared->keep_alive()) {
                          // Tells the client that no more data follows. No new read is started, so
                          // the session's last reference goes with this handler and the socket
                          // closes.
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
                          return;
                        }
                        self->read();
                      });
  }

  beast::tcp_stream stream_;
  PageServerState& server_;
  beast::flat_buffer buffer_;
  Request req_;
};

}  // namespace

PageServer::PageServer(std::uint16_t port, std::string service_origin, PageCall call)
    : impl_(std::make_unique<PageServerState>()) {
  impl_->service_origin = std::move(service_origin);
  impl_->call = std::move(call);
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  impl_->acceptor.open(endpoint.protocol());
  // Lets a fixed port be bound again soon after an earlier run, while old connections still linger
  // in the system.
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Read back after binding, because port 0 is replaced by the one the system chose. The host
  // check and url() depend on it.
  impl_->port = impl_->acceptor.local_endpoint().port();
  accept_forever(impl_->acceptor, impl_->accept_pause, [state = impl_.get()](tcp::socket socket) {
    std::make_shared<HttpSession>(std::move(socket), *state)->read();
  });
  // The handler runs inside run() like any other, not in signal context, so it may set a plain
  // bool. It does so before stopping, which is how run() can tell a signal from stop().
  impl_->signals.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    impl_->interrupted = true;
    impl_->io.stop();
  });
}

// Defined here, where PageServerState is complete, as the unique_ptr needs that to delete it.
PageServer::~PageServer() = default;

std::string PageServer::url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

// May be called from any thread. The text is built on the caller's thread and posted as a copy,
// and the session list is touched only on the server's thread.
void PageServer::broadcast(const std::string& event, const Json& payload) {
  std::string text = json_text(Json{{"event", event}, {"payload", payload}});
  asio::post(impl_->io, [this, text] {
    for (const auto& weak : impl_->sessions)
      if (auto session = weak.lock()) session->send(text);
  });
}

// Blocks until a signal or stop(). The pending signal wait keeps the loop from running out of
// work.
bool PageServer::run() {
  impl_->io.run();
  return impl_->interrupted;
}

// May be called from another thread. If it comes before run(), that call returns at once, so input
// that ends very early does not leave the server hanging.
void PageServer::stop() { impl_->io.stop(); }

}  // namespace varno

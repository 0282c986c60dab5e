/*
 * Serves the chat channel: WebSocket connections on the loopback address exchange JSON frames, and
 * each chat's messages are answered in order. A Connection checks the HTTP request, upgrades it,
 * then reads frames and calls the Server, which owns the chats. The Server hands one message per
 * chat to a worker thread and takes the answer back through the io_context, so chats and
 * connections are touched on one thread without locks. Chats outlive their connections for a
 * while, so a client can rejoin and get the history.
 */
#include "tools/companion/channel_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "tools/common/accept_loop.hpp"
#include "tools/companion/assistant.hpp"

namespace varno::companion {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;

// The comparison is exact, so another scheme or port is another origin. An empty extra_origin
// means none is configured and must not match an empty header.
bool is_allowed_origin(std::optional<std::string_view> origin, std::string_view extra_origin) {
  if (!origin) return true;  // not a browser
  return *origin == kAppOrigin || (!extra_origin.empty() && *origin == extra_origin);
}

namespace {

void log(const std::string& line) { std::cerr << "varno: " << line << std::endl; }

// Without the replace handler, dump throws on text that is not valid UTF-8, which a program's
// output may contain; bad bytes become U+FFFD instead.
std::string frame_text(const Json& frame) {
  return frame.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A random (version 4) UUID, the form Claude Code accepts as a session id.
std::string new_chat_id() {
  static std::mt19937_64 random{std::random_device{}()};
  std::uint64_t high = random(), low = random();
  // Sets the version digit that opens the third group: a low part of ABCD becomes 4BCD. The next
  // line sets the top two bits of the fourth group to 10, so it begins with 8, 9, a or b.
  high = (high & ~0xF000ULL) | 0x4000ULL;
  low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
  // 32 hex digits, 4 hyphens and the closing NUL.
  char text[37];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                static_cast<unsigned long long>(high & 0xFFFF),
                static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

class Connection;

// The weak pointer lets a connection go away while its message waits; the message is still
// answered and the answer kept in the chat.
struct Pending {
  std::weak_ptr<Connection> from;
  std::string text;
};

// One conversation. Its messages are answered one at a time, in arrival order, whichever
// connection sent them, so Claude Code never runs twice at once on the same session.
struct Chat {
  Json messages = Json::array();
  int turns = 0;
  bool claude_session_started = false;
  bool answering = false;
  std::deque<Pending> waiting;
  int clients = 0;          // connections that created or joined it and are still open
  unsigned departures = 0;  // times its last client left; a later one outdates a pending free

  // Adds one message and drops the oldest once the limit is passed, so the history never ends up
  // above kMaxChatMessages. The turn count is separate and keeps rising.
  void remember(Json message) {
    messages.push_back(std::move(message));
    if (messages.size() > kMaxChatMessages) messages.erase(messages.begin());
  }
};

// Everything lives on the one thread that runs the io_context; only the assistant's
// answers are computed elsewhere and posted back.
class Server {
 public:
  Server(asio::io_context& io, const ServerOptions& options) : io_(io), options_(options) {}

  std::string create_chat() {
    std::string id = new_chat_id();
    // The new chat has no clients yet and no timer to free it; the caller is expected to attach to
    // it next.
    chats_.emplace(id, Chat{});
    return id;
  }

  // A connection takes part in the chat, which then stays until after it leaves.
  void attach(const std::string& chat_id) { ++chats_.at(chat_id).clients; }

  // A connection leaves the chat; after the last one it is freed once the idle lifetime has
  // passed without a client coming back.
  void detach(const std::string& chat_id) {
    auto it = chats_.find(chat_id);
    if (it == chats_.end() || --it->second.clients > 0) return;
    const unsigned departure = ++it->second.departures;
    // The handler holds the timer because destroying it would cancel the wait.
    auto timer = std::make_shared<asio::steady_timer>(io_, options_.idle_chat_lifetime);
    timer->async_wait([this, timer, chat_id, departure](beast::error_code) {
      auto chat = chats_.find(chat_id);
      // The departure number tells this wait from later ones. If the last client leaves (1),
      // returns and leaves again (2), the first timer finds 2 instead of 1 and does nothing, so
      // the chat gets its full idle time from the second departure.
      if (chat == chats_.end() || chat->second.clients > 0 || chat->second.departures != departure)
        return;
      chats_.erase(chat);
      log("freed chat " + chat_id + ", idle since its last client left");
    });
  }

  // The pointer stays valid until that chat is erased, since other insertions and removals do not
  // move a map's elements.
  const Chat* find_chat(const std::string& id) const {
    auto it = chats_.find(id);
    return it == chats_.end() ? nullptr : &it->second;
  }

  Json sessions_list() const {
    Json sessions = Json::array();
    for (const auto& [id, chat] : chats_)
      sessions.push_back({{"chatId", id}, {"messages", chat.messages.size()}});
    return {{"type", "sessions:list"}, {"sessions", sessions}};
  }

  // False when the chat already has kMaxWaitingMessages waiting: the message is not taken.
  bool add_message(const std::string& chat_id, std::weak_ptr<Connection> from, std::string text) {
    Chat& chat = chats_.at(chat_id);
    // The message being answered has already left the queue, so it does not count towards the
    // limit.
    if (chat.waiting.size() >= kMaxWaitingMessages) return false;
    // The history takes a copy of the text here, so this must come before the next line moves it
    // away.
    chat.remember({{"type", "user"}, {"text", text}});
    chat.waiting.push_back({std::move(from), std::move(text)});
    answer_next(chat_id);
    return true;
  }

  int next_connection_id() { return ++connections_; }

  const ServerOptions& options() const { return options_; }

 private:
  // Both are defined below Connection because finish_answer calls its members.
  void answer_next(const std::string& chat_id);
  void finish_answer(const std::string& chat_id, const std::weak_ptr<Connection>& to,
                     const AssistantAnswer& answer);

  asio::io_context& io_;
  ServerOptions options_;
  std::map<std::string, Chat> chats_;
  int connections_ = 0;
};

// One client, from its HTTP request to its close. Nothing else owns it: each pending operation
// holds a shared pointer to it, and it is destroyed when the last handler finishes without
// starting another. It must therefore be made with make_shared before start is called.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server& server)
      : ws_(std::move(socket)), server_(server), id_(server.next_connection_id()) {}

  void start() {
    // Bounds the wait for the HTTP request, so a client that connects and sends nothing does not
    // hold its socket for good.
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->on_request();
                     });
  }

  void send(const Json& frame) {
    outbox_.push_back(frame_text(frame));
    // A size of one means no write is under way. Otherwise the running write's handler takes up
    // the new frame, since a WebSocket stream allows only one write at a time.
    if (outbox_.size() == 1) write_next();
  }

  const std::string& name() const { return name_; }

 private:
  void on_request() {
    std::string_view target = request_.target();
    // The query is cut off before the comparison, so "/ws?x=1" is accepted as "/ws".
    std::string_view path = target.substr(0, target.find('?'));
    if (path != "/ws") return refuse(http::status::not_found, "The chat channel is at /ws.\n");
    if (!websocket::is_upgrade(request_))
      return refuse(http::status::upgrade_required, "The chat channel is a WebSocket.\n");
    auto header = request_.find(http::field::origin);
    std::optional<std::string_view> origin;
    if (header != request_.end()) origin = header->value();
    if (!is_allowed_origin(origin, server_.options().extra_origin)) {
      // Reading the origin is valid here because a request without one is never refused.
      log(name_ + " refused: page origin " + std::string(*origin));
      return refuse(http::status::forbidden, "Pages of other sites may not use the channel.\n");
    }
    // The limit set for the HTTP request would otherwise still run and cut the open channel; from
    // here the WebSocket stream's own timeouts apply.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMaxMessageBytes);
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return log(self->name_ + " handshake failed: " + ec.message());
      log(self->name_ + " opened");
      self->send(self->server_.sessions_list());
      self->read_next();
    });
  }

  void refuse(http::status status, std::string body) {
    // The write uses the response after this function has returned, so the handler shares its
    // ownership.
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->keep_alive(false);
    response->body() = std::move(body);
    response->prepare_payload();
    http::async_write(ws_.next_layer(), *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->ws_.next_layer().socket().shutdown(tcp::socket::shutdown_send,
                                                                 ignored);
                      });
  }

  void read_next() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_frame(ec);
    });
  }

  void on_frame(beast::error_code ec) {
    // Each failed read ends here, including an ordinary close. No new read is started, and leaving
    // the chat lets its idle time begin if this was its last client.
    if (ec) {
      log(name_ + " closed" + (ec == websocket::error::closed ? "" : ": " + ec.message()));
      leave_chat();
      return;
    }
    // Binary frames, text that is not a JSON object with a string type, and unknown types
    // are dropped; the connection and every other chat carry on.
    if (ws_.got_text()) {
      // With exceptions turned off, bad JSON gives a discarded value, which is not an object and
      // so falls through the check below.
      Json frame = Json::parse(beast::buffers_to_string(buffer_.data()), nullptr, false);
      if (frame.is_object() && frame.contains("type") && frame["type"].is_string())
        handle(frame["type"].get<std::string>(), frame);
    }
    // A read appends to the buffer, so the handled frame must be removed before the next one
    // begins.
    buffer_.consume(buffer_.size());
    read_next();
  }

  void handle(const std::string& type, const Json& frame) {
    if (type == "session:create") {
      enter_chat(server_.create_chat());
      log(name_ + " created chat " + chat_id_);
      send({{"type", "session:created"}, {"chatId", chat_id_}});
    } else if (type == "session:join") {
      // A missing or non-string id becomes the empty string, which no chat has, so the client gets
      // the error reply instead of silence.
      std::string wanted = frame.contains("chatId") && frame["chatId"].is_string()
                               ? frame["chatId"].get<std::string>()
                               : std::string();
      const Chat* chat = server_.find_chat(wanted);
      if (!chat) return send({{"type", "error"}, {"text", "No chat with id " + wanted + "."}});
      enter_chat(wanted);
      log(name_ + " joined chat " + chat_id_);
      send({{"type", "session:joined"}, {"chatId", chat_id_}, {"messages", chat->messages}});
    } else if (type == "sessions:list") {
      send(server_.sessions_list());
    } else if (type == "message") {
      if (!frame.contains("text") || !frame["text"].is_string()) return;
      if (chat_id_.empty())
        return send({{"type", "reply"},
                     {"text",
                      "No chat is open on this connection: send `session:create` or "
                      "`session:join` first."}});
      std::string text = frame["text"].get<std::string>();
      log(name_ + " message for chat " + chat_id_ + " (" + std::to_string(text.size()) + " bytes)");
      if (!server_.add_message(chat_id_, weak_from_this(), std::move(text)))
        send({{"type", "error"},
              {"text", "This chat already has " + std::to_string(kMaxWaitingMessages) +
                           " messages waiting for an answer; this one was not taken. Send it "
                           "again once they are answered."}});
    }
  }

  // Moves the connection to a chat, so that it counts as a client of at most one at a time.
  // Rejoining the current chat as its only client takes the count from 1 to 2 and back to 1, never
  // to 0.
  void enter_chat(const std::string& chat_id) {
    server_.attach(chat_id);  // first, so that leaving the same chat does not free it
    leave_chat();
    chat_id_ = chat_id;
  }

  void leave_chat() {
    if (!chat_id_.empty()) server_.detach(chat_id_);
    // With the id cleared, a second call does nothing and the client is not counted out twice.
    chat_id_.clear();
  }

  void write_next() {
    ws_.text(true);
    // The buffer refers to the front string, which therefore stays in the queue until the handler
    // runs; adding to the back of a deque does not move it.
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      // The failed frame stays in the queue, so its size never returns to one and
                      // later sends do not start another write.
                      if (ec) return;  // the read side reports the closed connection
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->write_next();
                    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  Server& server_;
  // Must stay above name_, whose initialiser reads it: members are initialised in the order they
  // are declared.
  int id_;
  std::string name_ = "connection " + std::to_string(id_);
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::deque<std::string> outbox_;
  std::string chat_id_;
};

// Starts the next answer if the chat is idle and has something waiting. It is called after each
// accepted message and each finished answer, so the queue empties without a loop.
void Server::answer_next(const std::string& chat_id) {
  Chat& chat = chats_.at(chat_id);
  if (chat.answering || chat.waiting.empty()) return;
  Pending next = std::move(chat.waiting.front());
  chat.waiting.pop_front();
  chat.answering = true;
  // The session flag is read only now, when no other run of this chat is open, so it reflects the
  // previous answer. The turn is raised first, which makes the first message turn 1.
  AssistantRequest request{chat_id, chat.claude_session_started, ++chat.turns,
                           std::move(next.text)};
  // Claude Code can take minutes; it runs on its own thread so other chats go on.
  std::thread([this, request = std::move(request), to = std::move(next.from)] {
    // The worker uses only the options and its own request. The chat is not touched until the
    // posted handler runs on the io_context's thread.
    AssistantAnswer answer = options_.claude ? ask_claude(*options_.claude, request)
                                             : AssistantAnswer{demo_reply(request), false};
    asio::post(io_, [this, chat_id = request.chat_id, to, answer = std::move(answer)] {
      finish_answer(chat_id, to, answer);
    });
  }).detach();
}

void Server::finish_answer(const std::string& chat_id, const std::weak_ptr<Connection>& to,
                           const AssistantAnswer& answer) {
  auto it = chats_.find(chat_id);
  if (it == chats_.end()) return;  // freed while Claude Code ran: nobody is left to read it
  Chat& chat = it->second;
  chat.remember({{"type", "assistant"}, {"text", answer.markdown}});
  // Once set, the flag stays set for the life of the chat.
  chat.claude_session_started = chat.claude_session_started || answer.claude_session_started;
  // Must be cleared before the call to answer_next below, which returns at once while an answer is
  // marked as running.
  chat.answering = false;
  // If the sender has closed, the reply is not sent, but it is already in the history that a
  // rejoining client receives.
  if (auto connection = to.lock()) {
    log(connection->name() + " reply for chat " + chat_id);
    connection->send({{"type", "reply"}, {"text", answer.markdown}});
  }
  answer_next(chat_id);
}

// An earlier server on the port may still be dying when this one starts; wait for it a
// little instead of failing at once.
bool bind_with_retry(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
  beast::error_code ec;
  // A hundred tries 100 ms apart wait about ten seconds. Any error other than a busy address ends
  // the loop at once, since waiting would not cure it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    acceptor.bind(endpoint, ec);
    if (!ec) return true;
    if (ec != asio::error::address_in_use) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  log("cannot listen on 127.0.0.1:" + std::to_string(endpoint.port()) + ": " + ec.message());
  return false;
}

}  // namespace

// Listens on the loopback address and blocks while the io_context has work. Returns 1 when the
// port cannot be bound.
int run_channel_server(const ServerOptions& options) {
  asio::io_context io;
  tcp::endpoint endpoint(asio::ip::address_v4::loopback(), options.port);
  tcp::acceptor acceptor(io);
  acceptor.open(endpoint.protocol());
  // Has to be set before the bind to have an effect; it lets a restarted server take the port
  // while old connections linger in TIME_WAIT.
  acceptor.set_option(asio::socket_base::reuse_address(true));
  if (!bind_with_retry(acceptor, endpoint)) return 1;
  acceptor.listen(asio::socket_base::max_listen_connections);

  std::error_code ignored;
  // The port is asked from the socket because a requested port of 0 makes the system choose one.
  log("chat channel on ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) +
      "/ws in " + std::filesystem::current_path(ignored).string() + ", " +
      (options.claude ? "answering with " + options.claude->string()
                      : "demo mode (no claude on PATH)"));

  // The server and the timer are used by reference in the accept loop, so they must live until run
  // returns.
  Server server(io, options);
  asio::steady_timer accept_pause(io);
  accept_forever(acceptor, accept_pause, [&server](tcp::socket socket) {
    std::make_shared<Connection>(std::move(socket), server)->start();
  });
  io.run();
  return 0;
}

}  // namespace varno::companion

/*
 * Starts the companion program as a child process on a loopback port and checks its chat protocol
 * from outside, through real client connections. The fixtures differ in what PATH offers as
 * `claude`: nothing, which gives demo replies, or a shell script that reports how it was called. A
 * conversation keeps one order: read the `sessions:list` frame that greets a connection, create or
 * join a chat, then send messages and read replies. The environment must be set before the
 * companion starts, since a child gets its copy then, so the order of fixture members matters. A
 * few tests call the origin check directly or only run the command line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "core/child_process.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "tools/companion/channel_server.hpp"
#include "workspace/channel_session.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::accepts;
using testing::ChannelClient;
using testing::eventually;
using testing::TempDir;

// The companion started directly in a folder, killed when the test ends.
class Companion {
 public:
  // `port_` is declared before `child_`, so it already has its value when the argument list is
  // built from it.
  explicit Companion(const fs::path& folder)
      : port_(testing::free_loopback_port()),
        child_(testing::start_child(
            {VARNO_COMPANION_BIN, "claude", "--port", std::to_string(port_), "--no-browser"},
            {.err_file = folder / "companion.log", .working_dir = folder})) {
    // Returns only once the port accepts connections, so a test can connect at once. If this
    // throws, `child_` is already constructed and its destructor still ends the process.
    if (!eventually([&] { return accepts(port_); }))
      throw std::runtime_error("the companion did not start listening");
  }
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
  ChildProcess child_;  // killed when the test ends
};

// A chat opened on a fresh connection: the connection's list frame is read, then the chat
// is created.
struct OpenChat {
  // The connection lives as long as this object: a test makes the client leave by letting the
  // object go.
  std::unique_ptr<ChannelClient> client;
  std::string chat_id;
};

OpenChat open_chat(std::uint16_t port) {
  auto client = std::make_unique<ChannelClient>(port);
  // The greeting must be taken off the connection first, or it would be read as the answer to
  // `session:create`.
  EXPECT_EQ(client->receive()["type"], "sessions:list");
  client->send({{"type", "session:create"}});
  json created = client->receive();
  EXPECT_EQ(created["type"], "session:created");
  return {std::move(client), created["chatId"].get<std::string>()};
}

// Takes the very next frame as the answer, so no earlier frame may be left unread on the
// connection. A wrong type is recorded as a failure but does not stop the test.
std::string ask(ChannelClient& client, const std::string& text) {
  client.send({{"type", "message"}, {"text", text}});
  json reply = client.receive();
  EXPECT_EQ(reply["type"], "reply");
  return reply["text"].get<std::string>();
}

class CompanionDemo : public ::testing::Test {
 protected:
  // Replaces PATH instead of extending it, so that a `claude` installed elsewhere on the machine
  // is not found. `bin_` must be declared before `path_`, which uses it here.
  CompanionDemo() : path_("PATH", bin_.path().string() + ":/usr/bin:/bin") {}
  TempDir bin_;  // no claude here or in the system folders: demo mode
  testing::ScopedEnv path_;
  TempDir folder_;
  // Declared last: it starts after PATH is set, and it is destroyed before the folder it runs in.
  Companion companion_{folder_.path()};
};

TEST_F(CompanionDemo, AnswersEachMessageWithOneLabelledMarkdownReply) {
  OpenChat chat = open_chat(companion_.port());
  EXPECT_EQ(chat.chat_id.size(), 36u);
  std::string first = ask(*chat.client, "How do I rank for `best shoes`?");
  std::string second = ask(*chat.client, "ok");
  // The patterns stand for the demo label, a heading, a list item, the divider row of a two-column
  // table and a fenced block. A leading newline in a pattern means that it must begin a line.
  for (const std::string& reply : {first, second}) {
    EXPECT_NE(reply.find("Demo mode"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\n## "), std::string::npos) << reply;
    EXPECT_NE(reply.find("\n- "), std::string::npos) << reply;
    EXPECT_NE(reply.find("|---|---|"), std::string::npos) << reply;
    EXPECT_NE(reply.find("```text\n"), std::string::npos) << reply;
  }
  EXPECT_NE(first.find("How do I rank for `best shoes`?"), std::string::npos);
  EXPECT_NE(first, second);
}

TEST_F(CompanionDemo, IgnoresMalformedAndUnknownFramesAndKeepsServing) {
  OpenChat chat = open_chat(companion_.port());
  // Covers text that does not parse, JSON that is not an object, a `type` that is unknown or not a
  // string, and a message whose text is missing or not a string.
  for (const char* junk : {"not json", "[1,2]", "42", "{\"type\":7}", "{\"type\":\"bogus\"}",
                           "{\"type\":\"message\"}", "{\"type\":\"message\",\"text\":5}", "{"})
    chat.client->send_text(junk);
  // A well-formed message, to be ignored only because it comes in a binary frame. Were it
  // answered, `ask` below would take that reply for its own, and the search for "binary" would
  // show it.
  chat.client->send_binary("{\"type\":\"message\",\"text\":\"binary\"}");
  // The first frame after the junk is the answer to the one real message.
  std::string reply = ask(*chat.client, "real one");
  EXPECT_NE(reply.find("real one"), std::string::npos);
  EXPECT_EQ(reply.find("binary"), std::string::npos);
}

TEST_F(CompanionDemo, LetsAClientRejoinAChatWithItsHistory) {
  // The inner block closes the first connection, so the chat and its history have to outlive the
  // client that made them.
  std::string chat_id, answer;
  {
    OpenChat chat = open_chat(companion_.port());
    chat_id = chat.chat_id;
    answer = ask(*chat.client, "remember me");
  }
  ChannelClient again(companion_.port());
  json list = again.receive();
  ASSERT_EQ(list["type"], "sessions:list");
  // One question and its answer count as two messages.
  EXPECT_EQ(list["sessions"], json::parse(R"([{"chatId":")" + chat_id + R"(","messages":2}])"));

  // A failed join must leave the connection usable: the next join goes over the same one.
  again.send({{"type", "session:join"}, {"chatId", "no-such-chat"}});
  EXPECT_EQ(again.receive()["type"], "error");

  again.send({{"type", "session:join"}, {"chatId", chat_id}});
  json joined = again.receive();
  EXPECT_EQ(joined["type"], "session:joined");
  EXPECT_EQ(joined["chatId"], chat_id);
  // The extra parentheses keep the commas inside the braces from being read as separators of the
  // macro's arguments.
  EXPECT_EQ(joined["messages"], (json::array({{{"type", "user"}, {"text", "remember me"}},
                                              {{"type", "assistant"}, {"text", answer}}})));
  // The joined chat goes on: its second reply counts two earlier turns.
  EXPECT_NE(ask(again, "and now?").find("Reply 2"), std::string::npos);
}

TEST_F(CompanionDemo, AnswersAMessageWithoutAChatWithANotice) {
  ChannelClient client(companion_.port());
  // No chat is created or joined on this connection. The notice still comes as an ordinary `reply`
  // frame, which `ask` checks, and it names the frame to send first.
  client.receive_type("sessions:list");
  EXPECT_NE(ask(client, "hello").find("session:create"), std::string::npos);
}

TEST_F(CompanionDemo, ServesManyClientsAtOnceEachInItsOwnChat) {
  std::vector<OpenChat> chats;
  for (int i = 0; i < 12; ++i) chats.push_back(open_chat(companion_.port()));
  // All twelve messages are sent before any reply is read, so the companion has many clients to
  // answer at the same time.
  for (int i = 0; i < 12; ++i)
    chats[i].client->send({{"type", "message"}, {"text", "client " + std::to_string(i)}});
  std::set<std::string> ids;
  for (int i = 0; i < 12; ++i) {
    json reply = chats[i].client->receive();
    ASSERT_EQ(reply["type"], "reply");
    std::string text = reply["text"];
    // "client 1" is also found in a reply to client 10 or 11; the chat id checked next tells those
    // apart.
    EXPECT_NE(text.find("client " + std::to_string(i)), std::string::npos);
    EXPECT_NE(text.find(chats[i].chat_id), std::string::npos);
    ids.insert(chats[i].chat_id);
  }
  EXPECT_EQ(ids.size(), 12u);
}

TEST_F(CompanionDemo, KeepsOnlyTheLast500MessagesOfAChat) {
  OpenChat chat = open_chat(companion_.port());
  // With a limit of 500 this makes 500 / 2 + 1 = 251 turns, or 502 messages. The two oldest, the
  // first question and its answer, must go, so the history then begins with "message 2".
  const int turns = static_cast<int>(companion::kMaxChatMessages) / 2 + 1;  // one turn too many
  std::string last_answer;
  for (int turn = 1; turn <= turns; ++turn)
    last_answer = ask(*chat.client, "message " + std::to_string(turn));

  ChannelClient again(companion_.port());
  // Index 0 is this chat, as the test's companion has no other.
  EXPECT_EQ(again.receive_type("sessions:list")["sessions"][0]["messages"], 500);
  again.send({{"type", "session:join"}, {"chatId", chat.chat_id}});
  json messages = again.receive_type("session:joined")["messages"];
  ASSERT_EQ(messages.size(), 500u);
  EXPECT_EQ(messages.front(), (json{{"type", "user"}, {"text", "message 2"}}));
  EXPECT_EQ(messages.back(), (json{{"type", "assistant"}, {"text", last_answer}}));
}

// A message frame of exactly `bytes` bytes.
std::string message_frame_of_size(std::size_t bytes) {
  // `bytes` must be at least the length of head and tail together, 26 + 2 = 28, or the unsigned
  // subtraction wraps round. For 30 the filler is two `x`, which JSON leaves unescaped, so each
  // adds exactly one byte.
  const std::string head = R"({"type":"message","text":")", tail = R"("})";
  return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
}

TEST_F(CompanionDemo, ClosesTheConnectionWith1009ForAMessageOverOneMebibyte) {
  OpenChat chat = open_chat(companion_.port());
  // The limit counts the whole frame, not just its text, and a frame of exactly that size is still
  // answered.
  chat.client->send_text(message_frame_of_size(companion::kMaxMessageBytes));
  EXPECT_EQ(chat.client->receive()["type"], "reply");

  chat.client->send_text(message_frame_of_size(companion::kMaxMessageBytes + 1));
  // The closed connection shows as an exception from `receive`; the close code is read after it.
  // In the WebSocket protocol 1009 means that a message is too big.
  EXPECT_THROW(chat.client->receive(), std::exception);
  EXPECT_EQ(chat.client->close_code(), 1009);

  // The refused message never reached the chat, which another client still finds.
  ChannelClient again(companion_.port());
  EXPECT_EQ(again.receive_type("sessions:list")["sessions"],
            json::parse(R"([{"chatId":")" + chat.chat_id + R"(","messages":2}])"));
}

// "" sends no Origin header: a client that is not a browser.
TEST_F(CompanionDemo, ServesTheAppPageAndNonBrowsersButNoOtherPage) {
  // Receiving the list shows more than an accepted connection: the companion is serving this
  // client.
  for (const char* origin : {"", "varno-app://main"}) {
    ChannelClient client(companion_.port(), origin);
    EXPECT_EQ(client.receive()["type"], "sessions:list") << origin;
  }
  // Refused while connecting, so the constructor itself throws and the page gets no list of chats.
  // Pages from the same machine are refused like others.
  for (const char* origin : {"https://evil.example", "null", "http://127.0.0.1:5173",
                             "http://localhost", "chrome-extension://abcdefgh", "file://"})
    EXPECT_THROW(ChannelClient(companion_.port(), origin), std::exception) << origin;
}

TEST(CompanionOrigin, ServesTheOneMoreOriginItsVariableNames) {
  // Must be set before the companion below is started, as the program sees only the environment it
  // was started with.
  testing::ScopedEnv allow(companion::kAllowOriginVariable, "http://127.0.0.1:5173");
  TempDir folder;
  Companion companion(folder.path());
  ChannelClient test_page(companion.port(), "http://127.0.0.1:5173");
  EXPECT_EQ(test_page.receive()["type"], "sessions:list");
  // Another port makes another origin, even on the same host.
  EXPECT_THROW(ChannelClient(companion.port(), "http://127.0.0.1:5174"), std::exception);
}

TEST(CompanionOrigin, AllowsExactlyTheAppPageNonBrowsersAndTheConfiguredOrigin) {
  using companion::is_allowed_origin;
  struct Case {
    std::optional<std::string_view> origin;  // none: no Origin header
    std::string_view extra;
    bool allowed;
  };
  // The whole origin must match exactly. A trailing slash, other letter case, or a longer host
  // that merely begins with an allowed origin is refused, and port 5173 passes only where `extra`
  // names it.
  const Case cases[] = {
      {std::nullopt, "", true},
      {"varno-app://main", "", true},
      {"varno-app://main", "http://127.0.0.1:5173", true},
      {"http://127.0.0.1:5173", "http://127.0.0.1:5173", true},
      {"", "", false},  // a header without a value is still a page's header
      {"null", "", false},
      {"varno-app://page", "", false},
      {"varno-app://main/", "", false},
      {"VARNO-APP://MAIN", "", false},
      {"varno-app://main.evil.example", "", false},
      {"http://127.0.0.1:8080", "", false},
      {"https://localhost", "", false},
      {"http://[::1]:9", "", false},
      {"chrome-extension://abcdefgh", "", false},
      {"moz-extension://1234", "", false},
      {"file://", "", false},
      {"https://evil.example", "", false},
      {"http://127.0.0.1:5174", "http://127.0.0.1:5173", false},
      {"http://127.0.0.1:5173.evil.example", "http://127.0.0.1:5173", false},
      {"http://127.0.0.1:5173", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_allowed_origin(c.origin, c.extra), c.allowed)
        << (c.origin ? std::string(*c.origin) : "(none)") << " with extra " << c.extra;
}

// A stand-in claude that shows where and how it was called. "fail" makes it fail; "wait"
// makes it wait until the file `go` appears in its folder; "sockets" counts the sockets it holds.
constexpr const char* kClaudeStub = R"sh(
for a in "$@"; do last="$a"; done
if [ "$last" = fail ]; then echo "partial output"; exit 3; fi
if [ "$last" = sockets ]; then echo "sockets: $(ls -l /proc/$$/fd | grep -c socket:)"; exit 0; fi
if [ "$last" = wait ]; then while [ ! -e go ]; do sleep 0.02; done; fi
printf 'in %s:' "$(pwd)"
for a in "$@"; do printf ' [%s]' "$a"; done
printf '\n\n'
)sh";

// Returns the path so that a fixture can write the script from a member initializer, in its place
// among the members.
fs::path write_claude_stub(const fs::path& bin) {
  testing::write_script(bin / "claude", kClaudeStub);
  return bin / "claude";
}

class CompanionWithClaude : public ::testing::Test {
 protected:
  TempDir bin_;
  fs::path claude_ = write_claude_stub(bin_.path());  // before the companion looks for it
  // The stub's folder comes first, so its `claude` wins over an installed one, while the rest of
  // PATH still provides the tools that the script calls, such as sleep and grep.
  testing::PathPrepend path_{bin_.path()};
  TempDir folder_;
  Companion companion_{folder_.path()};
};

TEST_F(CompanionWithClaude, PassesEachMessageToClaudeInTheFolderContinuingTheChatSession) {
  OpenChat chat = open_chat(companion_.port());
  // The stub puts each argument in brackets, which makes the borders between arguments visible. It
  // ends its output with two newlines; the expected replies have none, so trailing newlines are
  // cut.
  const std::string in = "in " + folder_.path().string() + ": [-p] ";
  // Output printed before the failure is kept and shown below the notice, together with the exit
  // status.
  EXPECT_EQ(ask(*chat.client, "fail"),
            "**Claude Code failed** (exit status 3). Its messages are in the terminal running "
            "`varno`.\n\npartial output");
  // The failed run started no session, so the next message starts it.
  EXPECT_EQ(ask(*chat.client, "--help me"),
            in + "[--session-id] [" + chat.chat_id + "] [--] [--help me]");
  // The previous message succeeded under `--session-id`, so this one resumes the same id. Quotes,
  // `$HOME` and the newline arrive untouched as one argument, and `--` keeps a message such as
  // `--help me` from being read as an option.
  EXPECT_EQ(ask(*chat.client, "it's \"$HOME\"\nnext"),
            in + "[--resume] [" + chat.chat_id + "] [--] [it's \"$HOME\"\nnext]");
}

TEST_F(CompanionWithClaude, ASlowAnswerInOneChatDoesNotHoldUpAnother) {
  OpenChat slow = open_chat(companion_.port());
  OpenChat quick = open_chat(companion_.port());
  // The stub is held by a missing file, not by a delay, so this run cannot have finished when the
  // other chat gets its answer.
  slow.client->send({{"type", "message"}, {"text", "wait"}});
  EXPECT_NE(ask(*quick.client, "now").find("[now]"), std::string::npos);
  // The temporary stream creates the file and closes it at the end of the statement, which lets
  // the waiting stub go on.
  std::ofstream(folder_.path() / "go").put('\n');
  json reply = slow.client->receive();
  EXPECT_NE(reply["text"].get<std::string>().find("[wait]"), std::string::npos);
}

// Were the chat's sockets inherited, a page connection would outlive a killed companion for
// as long as Claude Code runs.
TEST_F(CompanionWithClaude, ClaudeHoldsNoneOfTheChatSockets) {
  OpenChat chat = open_chat(companion_.port());
  // The stub counts the sockets among its own open descriptors, standard streams included, so none
  // of those may be a socket either.
  EXPECT_EQ(ask(*chat.client, "sockets"), "sockets: 0");
}

TEST_F(CompanionWithClaude, RefusesAMessagePastTheWaitingBoundWithAnErrorFrame) {
  OpenChat chat = open_chat(companion_.port());
  chat.client->send({{"type", "message"}, {"text", "wait"}});  // answered until `go` appears
  // "wait" is being answered and does not count as waiting. With a bound of 100, m1 to m100 are
  // taken and m101 is refused.
  for (std::size_t i = 1; i <= companion::kMaxWaitingMessages + 1; ++i)
    chat.client->send({{"type", "message"}, {"text", "m" + std::to_string(i)}});
  // No reply can come before `go` exists, so the error frame is the first to arrive: a refusal
  // does not queue behind the answers.
  EXPECT_EQ(chat.client->receive(),
            (json{{"type", "error"},
                  {"text",
                   "This chat already has 100 messages waiting for an answer; this one was not "
                   "taken. Send it again once they are answered."}}));

  std::ofstream(folder_.path() / "go").put('\n');
  EXPECT_NE(chat.client->receive()["text"].get<std::string>().find("[wait]"), std::string::npos);
  // Replies come in the order of sending. The brackets in the pattern keep m1 from matching m10 or
  // m100.
  for (std::size_t i = 1; i <= companion::kMaxWaitingMessages; ++i) {
    json reply = chat.client->receive();
    ASSERT_EQ(reply["type"], "reply") << i;
    EXPECT_NE(reply["text"].get<std::string>().find("[m" + std::to_string(i) + "]"),
              std::string::npos)
        << i;
  }
  // The refused one is neither answered nor kept: each message taken has its reply.
  ChannelClient again(companion_.port());
  // With a bound of 100 that is 101 messages taken, "wait" included, and 101 replies: 202.
  EXPECT_EQ(again.receive_type("sessions:list")["sessions"][0]["messages"],
            2 * (companion::kMaxWaitingMessages + 1));
}

// Chats whose last client left are freed after the lifetime the variable sets; a chat with a
// client, or whose client came back in time, stays.
class CompanionIdleChats : public ::testing::Test {
 protected:
  CompanionIdleChats() : path_("PATH", bin_.path().string() + ":/usr/bin:/bin") {}
  TempDir bin_;
  testing::ScopedEnv path_;
  // In milliseconds: short enough for the test to wait out, long enough for the rejoin below to
  // come in time.
  testing::ScopedEnv idle_{companion::kIdleChatVariable, "3000"};
  TempDir folder_;
  Companion companion_{folder_.path()};
};

// Looks through a fresh connection that joins no chat, so that looking does not keep a chat alive.
std::set<std::string> listed_chats(std::uint16_t port) {
  ChannelClient client(port);
  std::set<std::string> ids;
  // Held in a variable because the loop runs over a part of it; a temporary would be gone before
  // the first step of the loop.
  const json list = client.receive_type("sessions:list");
  for (const json& session : list["sessions"]) ids.insert(session["chatId"].get<std::string>());
  return ids;
}

TEST_F(CompanionIdleChats, AreFreedOnlyAfterTheirLastClientLeft) {
  OpenChat kept = open_chat(companion_.port());
  std::string rejoined_id = open_chat(companion_.port()).chat_id;  // its client leaves at once
  ChannelClient rejoined(companion_.port());
  rejoined.receive_type("sessions:list");
  rejoined.send({{"type", "session:join"}, {"chatId", rejoined_id}});
  rejoined.receive_type("session:joined");
  // This chat loses its client after the rejoined one had lost its own. Once it is freed, the
  // rejoined chat's time would have run out as well, so finding that one still listed shows that
  // the rejoin kept it.
  std::string left_id = open_chat(companion_.port()).chat_id;  // left last

  EXPECT_TRUE(eventually([&] { return !listed_chats(companion_.port()).contains(left_id); }));
  EXPECT_EQ(listed_chats(companion_.port()), (std::set<std::string>{kept.chat_id, rejoined_id}));
  // Joining a freed chat is answered just like joining an id that never existed.
  ChannelClient late(companion_.port());
  late.receive_type("sessions:list");
  late.send({{"type", "session:join"}, {"chatId", left_id}});
  EXPECT_EQ(late.receive(),
            (json{{"type", "error"}, {"text", "No chat with id " + left_id + "."}}));
}

TEST(CompanionCommandLine, RejectsAnythingButTheClaudeSubCommandWithAPort) {
  // Taken by value, because the program's path is inserted in front. After that `argv[1]` is the
  // first real argument, which labels a failure.
  for (std::vector<std::string> argv :
       std::vector<std::vector<std::string>>{{"serve"},
                                             {"claude"},
                                             {"claude", "--port"},
                                             {"claude", "--port", "65536"},
                                             {"claude", "--port", "8787x"},
                                             {"claude", "--port", "-1"},
                                             {"claude", "--port", "1", "--verbose"}}) {
    argv.insert(argv.begin(), VARNO_COMPANION_BIN);
    auto result = testing::run_process(argv, "");
    EXPECT_EQ(result.exit_code, 2) << argv[1];
    EXPECT_NE(result.err.find("usage: varno claude --port N"), std::string::npos);
  }
  {
    // The command line is complete here, so the variable alone is at fault: a value that is no
    // number stops the program instead of being passed over.
    testing::ScopedEnv idle(companion::kIdleChatVariable, "soon");
    auto result = testing::run_process({VARNO_COMPANION_BIN, "claude", "--port", "0"}, "");
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("VARNO_COMPANION_IDLE_CHAT_MS takes a number of milliseconds"),
              std::string::npos);
  }
  // Help that was asked for goes to standard output with status 0, while the usage text after a
  // mistake goes to standard error with status 2.
  auto help = testing::run_process({VARNO_COMPANION_BIN, "--help"}, "");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("session:join"), std::string::npos);
}

}  // namespace
}  // namespace varno

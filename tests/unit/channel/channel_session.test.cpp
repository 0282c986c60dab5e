#include "workspace/channel_session.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/child_process.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::accepts;
using testing::ChannelClient;
using testing::eventually;
using testing::is_running;
using testing::TempDir;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process listening on the port, found the way the port clearing finds it.
pid_t listener_of(std::uint16_t port) {
  auto lsof =
      testing::run_process({"lsof", "-ti", "tcp:" + std::to_string(port), "-sTCP:LISTEN"}, "");
  return lsof.out.empty() ? -1 : std::stoi(lsof.out);
}

std::uint16_t state_port(ChannelState& state) {
  std::lock_guard hold(state.lock);
  return state.port;
}

// Records its process id, then runs what follows `-e` with the output going to a log.
constexpr const char* kRunningTerminal = R"sh(
echo $$ >> "${0%/*}/terminal-pids"
[ "$1" = -e ] || exit 64
shift
exec "$@" >> "${0%/*}/session.log" 2>&1 < /dev/null
)sh";

// A home folder whose path holds quotes, blanks and shell syntax, with the companion
// installed as ~/.varno/bin/varno, and a stand-in x-terminal-emulator first on PATH that
// runs its `-e` command the way a terminal would. Sessions are killed at the end.
class ChannelSession : public ::testing::Test {
 protected:
  ChannelSession()
      : home_(top_.path() / "home 'q' \"d\" $HOME `x` \\"),
        places_(places_in_home(home_, testing::kNoService)) {
    fs::create_directories(home_ / ".varno/bin");
    fs::create_symlink(VARNO_COMPANION_BIN, home_ / ".varno/bin/varno");
    testing::write_script(bin_.path() / "x-terminal-emulator", kRunningTerminal);
  }

  ~ChannelSession() override {
    std::istringstream pids(read_file(pids_file()));
    for (pid_t pid; pids >> pid;) kill(-pid, SIGKILL);  // each terminal leads its own group
  }

  fs::path pids_file() const { return bin_.path() / "terminal-pids"; }

  // Starts a session and waits until its server accepts connections.
  pid_t start_and_wait(std::uint16_t port, const fs::path& folder) {
    Outcome started = start_channel_session(places_, state_, port, folder.string());
    EXPECT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(started.value(), port);
    EXPECT_TRUE(eventually([&] { return accepts(port); }))
        << "session log:\n"
        << read_file(bin_.path() / "session.log");
    return listener_of(port);
  }

  fs::path folder(const std::string& name) {
    fs::path path = top_.path() / name;
    fs::create_directories(path);
    return path;
  }

  TempDir top_;
  fs::path home_;
  Places places_;
  TempDir bin_;
  testing::PathPrepend path_{bin_.path()};
  ChannelState state_;
};

std::string chat_round_trip(std::uint16_t port) {
  ChannelClient client(port);
  client.send({{"type", "session:create"}});
  EXPECT_EQ(client.receive_type("session:created")["chatId"].get<std::string>().size(), 36u);
  client.send({{"type", "message"}, {"text", "hello"}});
  return client.receive_type("reply")["text"];
}

TEST_F(ChannelSession, RunsTheCompanionInAnyFolderWithoutTheShellReadingTheName) {
  const fs::path marker = top_.path() / "marker";
  const std::string names[] = {
      "don't touch",
      "say \"hi\"",
      "back\\slash\\",
      "$HOME ${PATH} $(touch " + marker.string() + ") `touch " + marker.string() + "`",
      "new\nline",
      "  blank  ends  ",
      "-dash",
      "semi;colon & amp | pipe > gt < lt * ? [a] ~ # !",
      "it's '\\'' a '\"'\"' mess",
      "ünïcødé",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path where = folder(name);
    const std::uint16_t port = testing::free_loopback_port();
    pid_t server = start_and_wait(port, where);
    ASSERT_GT(server, 0);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(server) + "/cwd"), where);
    EXPECT_NE(chat_round_trip(port), "");
    EXPECT_EQ(state_port(state_), port);
    kill(server, SIGKILL);
  }
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ChannelSession, RunsTheTerminalInItsOwnSessionSoItOutlivesTheApplication) {
  const std::uint16_t port = testing::free_loopback_port();
  pid_t server = start_and_wait(port, folder("w"));
  std::istringstream pids(read_file(pids_file()));
  pid_t terminal = -1;
  pids >> terminal;
  ASSERT_GT(terminal, 0);
  EXPECT_EQ(getsid(server), terminal);
  EXPECT_NE(getsid(server), getsid(0));
}

TEST_F(ChannelSession, ASecondStartOnThePortKillsTheFirstServerButNotItsClients) {
  const std::uint16_t port = testing::free_loopback_port();
  pid_t first = start_and_wait(port, folder("first"));
  ASSERT_GT(first, 0);

  // A process with a connection to the first server: it must survive the clearing.
  const fs::path connected = top_.path() / "connected";
  Result<pid_t> client =
      spawn_detached({"bash", "-c",
                      "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + " && touch '" +
                          connected.string() + "' && exec sleep 60"});
  ASSERT_TRUE(client) << client.error();
  ASSERT_TRUE(eventually([&] { return fs::exists(connected); }));

  const fs::path second_folder = folder("second");
  Outcome started = start_channel_session(places_, state_, port, second_folder.string());
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_TRUE(eventually([&] { return !is_running(first); }));
  EXPECT_TRUE(eventually([&] {
    pid_t now = listener_of(port);
    return now > 0 && now != first;
  }));
  pid_t second = listener_of(port);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(second) + "/cwd"), second_folder);
  EXPECT_NE(chat_round_trip(port), "");
  EXPECT_TRUE(is_running(*client));
  kill(*client, SIGKILL);
}

// With no tool installed nothing on the port can be the tool, so even a companion
// started from elsewhere is left running.
TEST_F(ChannelSession, WithoutTheCompanionStillPausesThenFailsAndKillsNothing) {
  fs::remove(home_ / ".varno/bin/varno");
  const std::uint16_t port = testing::free_loopback_port();
  Result<pid_t> old_server = spawn_detached(
      {VARNO_COMPANION_BIN, "claude", "--port", std::to_string(port), "--no-browser"});
  ASSERT_TRUE(old_server);
  ASSERT_TRUE(eventually([&] { return accepts(port); }));

  auto begin = std::chrono::steady_clock::now();
  Outcome started = start_channel_session(places_, state_, port, folder("w").string());
  auto took = std::chrono::steady_clock::now() - begin;

  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Varno CLI not found. Install it first.");
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_TRUE(is_running(*old_server));
  EXPECT_FALSE(fs::exists(pids_file())) << "a terminal was opened";
  EXPECT_EQ(state_port(state_), 8787);
  kill(*old_server, SIGKILL);
}

TEST_F(ChannelSession, AWindowWhoseLineFailedKeepsItsOutputUnderTheUsersShell) {
  // The user's shell, which takes over the window once the line has ended.
  testing::write_script(bin_.path() / "user-shell", "echo 'the user shell is open'\n");
  testing::ScopedEnv shell("SHELL", (bin_.path() / "user-shell").string());
  const fs::path log = bin_.path() / "session.log";
  struct Case {
    const char* what;
    fs::path folder;
    const char* tool_text;  // replaces the companion when set
    std::string last_words;
  };
  const Case cases[] = {
      {"the folder is missing", top_.path() / "gone", nullptr, "gone"},
      {"the tool exits", folder("w"), "echo 'tool: cannot serve'; exit 3\n", "tool: cannot serve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    if (c.tool_text) {
      fs::remove(home_ / ".varno/bin/varno");
      testing::write_script(home_ / ".varno/bin/varno", c.tool_text);
    }
    Outcome started =
        start_channel_session(places_, state_, testing::free_loopback_port(), c.folder.string());
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(eventually([&] {
      return read_file(log).find("the user shell is open") != std::string::npos;
    }));
    const std::string output = read_file(log);
    EXPECT_LT(output.find(c.last_words), output.find("the user shell is open")) << output;
  }
}

// A stand-in terminal that only records how it was called, one NUL-ended word each. It
// uses shell built-ins only, so it works with nothing else on PATH.
constexpr const char* kRecordingTerminal = R"sh(
printf '%s\0' "$0" "$@" > "${0%/*}/record"
: > "${0%/*}/record.done"
)sh";

// What the window's shell runs after the session line, so the window stays open.
const std::string kThenShell = R"(; exec "${SHELL:-/bin/sh}")";

class RecordedTerminal : public ::testing::Test {
 protected:
  RecordedTerminal() {
    fs::create_directories(home_.path() / ".varno/bin");
    testing::write_script(home_.path() / ".varno/bin/varno", "exit 0\n");
  }

  void install(const std::string& emulator) {
    testing::write_script(bin_.path() / emulator, kRecordingTerminal);
  }

  fs::path record() const { return bin_.path() / "record"; }

  std::vector<std::string> recorded() {
    EXPECT_TRUE(eventually([&] { return fs::exists(record().string() + ".done"); }));
    std::vector<std::string> words;
    std::istringstream in(read_file(record()));
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    if (!words.empty()) words[0] = fs::path(words[0]).filename();
    return words;
  }

  std::string tool() const { return (home_.path() / ".varno/bin/varno").string(); }

  testing::TempHome home_;
  Places places_ = home_.places();
  TempDir bin_;
  ChannelState state_;
};

TEST_F(RecordedTerminal, UsesTheFirstEmulatorOnPathWithItsOwnRunOption) {
  // PATH holds the stand-ins only, so the port-clearing shell cannot start: that is ignored.
  testing::ScopedEnv path("PATH", bin_.path().string());
  const std::vector<std::pair<std::string, std::string>> order = {{"xterm", "-e"},
                                                                  {"xfce4-terminal", "-x"},
                                                                  {"konsole", "-e"},
                                                                  {"gnome-terminal", "--"},
                                                                  {"x-terminal-emulator", "-e"}};
  // A port outside the application's chat range, which a running Varno may hold.
  const std::uint16_t port = testing::free_loopback_port();
  for (const auto& [emulator, option] : order) {
    install(emulator);  // each one installed is earlier in the preference order
    fs::remove(record().string() + ".done");
    Outcome started = start_channel_session(places_, state_, port, "/srv/site");
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(recorded(), (std::vector<std::string>{emulator, option, "sh", "-c",
                                                    "cd -- '/srv/site' && '" + tool() +
                                                        "' claude --port " +
                                                        std::to_string(port) + " --no-browser" +
                                                        kThenShell}));
  }
}

TEST_F(RecordedTerminal, PassesPortZeroThroughAndDefaultsToPort8787AndTheHomeFolder) {
  install("x-terminal-emulator");
  testing::PathPrepend path(bin_.path());
  Outcome zero = start_channel_session(places_, state_, 0, "/w");
  ASSERT_TRUE(zero.ok()) << zero.error();
  EXPECT_EQ(zero.value(), 0);
  EXPECT_EQ(state_port(state_), 0);
  EXPECT_EQ(recorded().back(),
            "cd -- '/w' && '" + tool() + "' claude --port 0 --no-browser" + kThenShell);

  fs::remove(record().string() + ".done");
  Outcome plain = start_channel_session(places_, state_, std::nullopt, std::nullopt);
  // A Varno running on this machine may hold the default port: then the refusal names it.
  if (!plain.ok()) {
    EXPECT_EQ(plain.error(), "Port 8787 is in use by another program");
    return;
  }
  EXPECT_EQ(plain.value(), 8787);
  EXPECT_EQ(state_port(state_), 8787);
  EXPECT_EQ(recorded().back(), "cd -- '" + home_.path().string() + "' && '" + tool() +
                                   "' claude --port 8787 --no-browser" + kThenShell);
}

TEST_F(RecordedTerminal, FailsWithTheSystemTextWhenNoTerminalCanStart) {
  testing::ScopedEnv path("PATH", bin_.path().string());
  Outcome started = start_channel_session(places_, state_, testing::free_loopback_port(), "/w");
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Failed to open Terminal: No such file or directory (os error 2)");
  EXPECT_EQ(state_port(state_), 8787);
}

TEST(CheckChannelReady, TellsWhetherAnythingAcceptsConnectionsOnThePort) {
  // Any listener counts, even one that never accepts: the connection is closed at once.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::uint16_t port = ntohs(address.sin_port);

  EXPECT_EQ(check_channel_ready(port).value(), false);  // bound, not listening
  ASSERT_EQ(listen(listener, 4), 0);
  EXPECT_EQ(check_channel_ready(port).value(), true);
  close(listener);
  EXPECT_EQ(check_channel_ready(port).value(), false);
  EXPECT_EQ(check_channel_ready(0).value(), false);
}

}  // namespace
}  // namespace varno

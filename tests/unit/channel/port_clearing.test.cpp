// A session start ends only a companion tool left on its port; every other listener
// survives and the start is refused while the port is taken. The port probe that decides
// whether a session is rejoined tells the same listeners apart.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "workspace/channel_session.hpp"
#include "workspace/port_clearing.hpp"

extern char** environ;

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::is_running;
using testing::TempDir;

// A program holding a listening socket on 127.0.0.1:port. The socket listens before the
// program starts and is handed to it as descriptor 3; its standard input is a pipe held
// here, so `read` in a shell or a script reading its input waits until this goes away.
class Listener {
 public:
  Listener(std::uint16_t port, const std::vector<std::string>& argv, const fs::path& folder) {
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(server, 4) != 0)
      ADD_FAILURE() << "cannot listen on port " << port;
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, server, 3);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Returns once the program is running (glibc waits for the exec).
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) ADD_FAILURE() << "cannot start " << argv[0];
    close(server);
    close(input[0]);
    input_ = input[1];
  }

  ~Listener() {
    close(input_);
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

constexpr const char* kShellTool = "#!/bin/sh\nread _\n";
constexpr const char* kPythonTool = "#!/usr/bin/python3\nimport sys\nsys.stdin.read()\n";
// A compiled program, no interpreter: a copy of cat, which waits on its input (when given
// no file to read).
constexpr const char* kBinaryTool = nullptr;

void write_program(const fs::path& path, const char* text) {
  if (text)
    testing::write_text(path, text);
  else
    fs::copy_file("/bin/cat", path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_all);
}

// Puts a new file in place of `path` the way an update does: written beside it, then
// renamed over it, so a process started from the old file still runs that one.
void replace_program(const fs::path& path, const char* text) {
  const fs::path next = path.string() + ".next";
  write_program(next, text);
  fs::rename(next, path);
}

// The words of a command line; each {name} is replaced by the path of that name.
std::vector<std::string> command(std::vector<std::string> words,
                                 const std::map<std::string, fs::path>& paths) {
  for (std::string& word : words)
    for (const auto& [name, path] : paths)
      if (word == "{" + name + "}") word = path.string();
  return words;
}

struct Case {
  const char* what;
  const char* tool_text;
  bool tool_is_link;  // ~/.varno/bin/varno links to {real}
  std::vector<std::string> argv;
  const char* folder;  // "home" or "bin" (~/.varno/bin)
  bool killed;
  const char* replaced = nullptr;  // the path replaced once the listener runs
};

const Case kCases[] = {
    {"sh script started by its #! line", kShellTool, false, {"{tool}", "claude"}, "home", true},
    {"python3 script started by its #! line", kPythonTool, false, {"{tool}", "claude"}, "home",
     true},
    {"python3 given an option before the script", kPythonTool, false,
     {"/usr/bin/python3", "-u", "{tool}", "claude"}, "home", true},
    {"sh given the script relative to its folder", kShellTool, false, {"sh", "./varno"}, "bin",
     true},
    {"sh given the script after --", kShellTool, false, {"sh", "-e", "--", "{tool}"}, "home", true},
    {"the tool a link, started by the target's path", kShellTool, true, {"sh", "{real}"}, "home",
     true},
    {"the tool a link, started through another link", kPythonTool, true,
     {"/usr/bin/python3", "{other_link}"}, "home", true},
    {"a plain server", kShellTool, false, {"cat"}, "home", false},
    {"a copy of the tool elsewhere", kShellTool, false, {"sh", "{copy}"}, "home", false},
    {"a namesake script with the tool's text", kPythonTool, false,
     {"/usr/bin/python3", "{namesake}"}, "home", false},
    {"the tool's path given to sh after its command", kShellTool, false,
     {"sh", "-c", "read _", "{tool}"}, "home", false},
    // "-" is the script (the program comes from standard input): the word after it is the
    // program's argument.
    {"python3 reading its program from standard input, the tool's path its argument",
     kPythonTool, false, {"/usr/bin/python3", "-", "{tool}"}, "home", false},
    {"sh reading its commands from standard input, the tool's path its argument", kShellTool,
     false, {"sh", "-s", "{tool}"}, "home", false},
    {"sh reading its commands with options clustered, the tool's path its argument", kShellTool,
     false, {"sh", "-es", "{tool}"}, "home", false},
    // An update renames a new file over the companion while it runs: what runs is the old
    // file, and the path it was started from is the tool's.
    {"the tool a program replaced after it started", kBinaryTool, false, {"{tool}"}, "home",
     true, "tool"},
    {"the tool a link to a program replaced after it started", kBinaryTool, true, {"{tool}"},
     "home", true, "real"},
    {"the tool a script replaced after it started", kPythonTool, false,
     {"/usr/bin/python3", "{tool}"}, "home", true, "tool"},
    {"a copy of the program elsewhere, replaced after it started", kBinaryTool, false,
     {"{copy}"}, "home", false, "copy"},
};

std::string probed(const Places& places, std::uint16_t port) {
  return probe_chat_port(places, port).value().get<std::string>();
}

TEST(PortClearing, KillsOnlyTheCompanionToolAndRefusesAPortStillTaken) {
  TempDir bin;
  testing::install_marking_terminal(bin.path());
  testing::PathPrepend path(bin.path());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testing::TempHome home;
    const fs::path tool = home.path() / ".varno/bin/varno";
    const fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(tool.parent_path());
    fs::create_directories(elsewhere / "namesake");
    const std::map<std::string, fs::path> paths = {
        {"tool", tool},
        {"real", elsewhere / "real-varno"},
        {"other_link", elsewhere / "other-link"},
        {"copy", elsewhere / "varno-copy"},
        {"namesake", elsewhere / "namesake/varno"},
    };
    if (c.tool_is_link) {
      write_program(paths.at("real"), c.tool_text);
      fs::create_symlink(paths.at("real"), tool);
    } else {
      write_program(tool, c.tool_text);
    }
    fs::create_symlink(tool, paths.at("other_link"));
    fs::copy_file(tool, paths.at("copy"));
    write_program(paths.at("namesake"), c.tool_text);
    fs::remove(bin.path() / "opened");

    const std::uint16_t port = testing::free_loopback_port();
    Listener listener(port, command(c.argv, paths),
                      std::string(c.folder) == "bin" ? tool.parent_path() : home.path());
    ASSERT_TRUE(is_running(listener.pid()));
    if (c.replaced) {
      replace_program(paths.at(c.replaced), c.tool_text);
      if (!c.tool_text) {
        const fs::path exe = "/proc/" + std::to_string(listener.pid()) + "/exe";
        ASSERT_TRUE(fs::read_symlink(exe).string().ends_with(" (deleted)"));
      }
      ASSERT_TRUE(is_running(listener.pid()));
    }

    EXPECT_EQ(probed(home.places(), port), c.killed ? "companion" : "other");
    EXPECT_TRUE(is_running(listener.pid())) << "the probe ended the listener";
    ChannelState state;
    Outcome started = start_channel_session(home.places(), state, port, home.path().string());
    if (c.killed) {
      ASSERT_TRUE(started.ok()) << started.error();
      EXPECT_EQ(started.value(), port);
      EXPECT_FALSE(is_running(listener.pid()));
      EXPECT_EQ(probed(home.places(), port), "free");
      EXPECT_TRUE(testing::eventually([&] { return fs::exists(bin.path() / "opened"); }));
    } else {
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error(), "Port " + std::to_string(port) + " is in use by another program");
      EXPECT_TRUE(is_running(listener.pid()));
      EXPECT_FALSE(fs::exists(bin.path() / "opened")) << "a terminal was opened";
      std::lock_guard hold(state.lock);
      EXPECT_EQ(state.port, kDefaultChannelPort);
    }
  }
}

TEST(PortClearing, RefusesAPortHeldByAListenerItCannotList) {
  // Without lsof on PATH no listener is listed, as for another user's: the companion
  // itself stays and the bind check still finds the port taken.
  TempDir bin;
  testing::install_marking_terminal(bin.path());
  testing::ScopedEnv path("PATH", bin.path().string());
  testing::TempHome home;
  const fs::path tool = home.path() / ".varno/bin/varno";
  fs::create_directories(tool.parent_path());
  write_program(tool, kShellTool);
  const std::uint16_t port = testing::free_loopback_port();
  Listener listener(port, {"/bin/sh", tool.string()}, home.path());
  EXPECT_EQ(probed(home.places(), port), "other");

  ChannelState state;
  Outcome started = start_channel_session(home.places(), state, port, home.path().string());
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Port " + std::to_string(port) + " is in use by another program");
  EXPECT_TRUE(is_running(listener.pid()));
  EXPECT_FALSE(fs::exists(bin.path() / "opened"));
}

TEST(PortClearing, LooksForListenersOnlyOnATakenPort) {
  // An lsof stand-in that records each run and lists nothing.
  TempDir bin;
  testing::write_text(bin.path() / "lsof", "#!/bin/sh\necho \"$@\" >> \"${0%/*}/lsof-runs\"\n");
  fs::permissions(bin.path() / "lsof", fs::perms::owner_all);
  testing::PathPrepend path(bin.path());
  testing::TempHome home;
  const fs::path tool = home.path() / ".varno/bin/varno";
  fs::create_directories(tool.parent_path());
  write_program(tool, kShellTool);
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "a taken port" : "a free port");
    fs::remove(bin.path() / "lsof-runs");
    const std::uint16_t port = testing::free_loopback_port();
    std::optional<Listener> listener;
    if (taken) listener.emplace(port, std::vector<std::string>{"cat"}, home.path());
    kill_tool_listeners(port, tool, std::chrono::milliseconds(0));
    EXPECT_EQ(fs::exists(bin.path() / "lsof-runs"), taken);
  }
}

TEST(PortClearing, ProbeTakesACompanionOtherUsersCouldChangeForAnotherProgram) {
  testing::TempHome home;
  const fs::path tool = home.path() / ".varno/bin/varno";
  fs::create_directories(tool.parent_path());
  write_program(tool, kShellTool);
  const std::uint16_t port = testing::free_loopback_port();
  Listener listener(port, {"/bin/sh", tool.string()}, home.path());
  ASSERT_EQ(probed(home.places(), port), "companion");
  fs::permissions(tool, fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(probed(home.places(), port), "other");
}

}  // namespace
}  // namespace varno

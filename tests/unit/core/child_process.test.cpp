#include "core/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "core/program_output.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// A detached program outlives the host: holding the host's descriptors (its page socket, its
// listening ports) would keep them open after the host is gone.
TEST(SpawnDetached, PassesOnlyTheStandardStreams) {
  testing::TempDir dir;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);  // without close-on-exec, as a library might leave one
  const int inheritable = fcntl(pipe_fds[1], F_DUPFD, 100);
  ASSERT_GE(inheritable, 100);
  const fs::path listing = dir.path() / "fds";
  const fs::path done = dir.path() / "done";

  Result<pid_t> child = spawn_detached(
      {"sh", "-c", "ls /proc/$$/fd > '" + listing.string() + "'; touch '" + done.string() + "'"});
  ASSERT_TRUE(child) << child.error();
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(done); }));
  const std::string fds = "\n" + testing::read_text(listing);
  EXPECT_EQ(fds.find("\n" + std::to_string(inheritable) + "\n"), std::string::npos) << fds;

  for (int fd : {pipe_fds[0], pipe_fds[1], inheritable}) close(fd);
}

// Reaped: no longer our child, and gone.
bool reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ChildProcess, StopsAndReapsAChildStillRunningWhenItGoes) {
  pid_t pid = -1;
  {
    Result<ChildProcess> child = ChildProcess::start({"sleep", "600"});
    ASSERT_TRUE(child) << child.error();
    pid = child->pid();
  }
  EXPECT_TRUE(reaped(pid));
  EXPECT_NE(kill(pid, 0), 0);
}

// A chat session's terminal outlives the app: a detached child is neither stopped nor waited
// for when its object goes.
TEST(ChildProcess, ADetachedChildRunsOn) {
  testing::TempDir dir;
  const fs::path go = dir.path() / "go", done = dir.path() / "done";
  {
    Result<ChildProcess> child =
        ChildProcess::start({"sh", "-c",
                             "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; touch '" +
                                 done.string() + "'"});
    ASSERT_TRUE(child) << child.error();
    child->detach();
  }
  testing::write_text(go, "");
  EXPECT_TRUE(testing::eventually([&] { return fs::exists(done); }));
}

TEST(ChildProcess, RunsInItsFolderWithItsErrorsInAnOwnerOnlyFile) {
  testing::TempDir dir;
  const fs::path log = dir.path() / "log";
  Result<ChildProcess> child =
      ChildProcess::start({"sh", "-c", "pwd; echo oops >&2"},
                          {.out = Stream::Pipe, .err_file = log, .working_dir = dir.path()});
  ASSERT_TRUE(child) << child.error();
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(child->out(), buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(child->wait(), 0);
  EXPECT_EQ(fs::path(out.substr(0, out.size() - 1)), fs::canonical(dir.path()));
  EXPECT_EQ(testing::read_text(log), "oops\n");
  EXPECT_EQ(testing::mode_of(log) & 0077, 0u);
}

TEST(ChildProcess, SaysWhyAProgramCannotStart) {
  Result<ChildProcess> child = ChildProcess::start({"/nonexistent/program"});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.reason().os_code, ENOENT);
  EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
  Result<ProgramOutput> run = run_for_output({"/nonexistent/program"});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.reason().os_code, ENOENT);
  Result<pid_t> spawned = spawn_detached({"/nonexistent/program"});
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error(), "No such file or directory (os error 2)");
}

// The host ignores SIGXFSZ, and an ignored signal stays ignored across exec: a program it
// starts must get the default action back, as it would from a shell.
TEST(ChildProcess, StartsProgramsWithTheDefaultActionOfSigxfsz) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  Result<ProgramOutput> run = run_for_output({"cat", "/proc/self/status"});
  sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_TRUE(run) << run.error();
  const ProgramOutput& status = *run;
  ASSERT_EQ(status.exit_status, 0);
  const size_t line = status.out.find("\nSigIgn:\t");
  ASSERT_NE(line, std::string::npos) << status.out;
  const unsigned long long ignored = std::stoull(status.out.substr(line + 9, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << std::hex << ignored;
}

// A switch the host sets for a library of its own (the renderer's) must not reach the
// programs it starts; a variable whose name only begins the same is not withheld.
TEST(ChildProcess, StartsProgramsWithoutWithheldVariables) {
  testing::ScopedEnv withheld("VARNO_TEST_WITHHELD", "1");
  testing::ScopedEnv longer("VARNO_TEST_WITHHELD_NOT", "2");
  withhold_from_children("VARNO_TEST_WITHHELD");
  Result<ProgramOutput> run = run_for_output({"env"});
  ASSERT_TRUE(run) << run.error();
  const ProgramOutput& env = *run;
  ASSERT_EQ(env.exit_status, 0);
  EXPECT_EQ(env.out.find("VARNO_TEST_WITHHELD=1"), std::string::npos) << env.out;
  EXPECT_NE(env.out.find("VARNO_TEST_WITHHELD_NOT=2\n"), std::string::npos) << env.out;
  EXPECT_NE(env.out.find("PATH="), std::string::npos) << env.out;
}

struct RunCase {
  const char* label;
  std::vector<std::string> argv;
  // Views of static text: every process of the test binary builds the case table, so
  // megabytes held by value would be copied at each start.
  std::string_view input;
  int exit_status;
  std::string_view out;
  std::string_view err;
};

class RunForOutput : public ::testing::TestWithParam<RunCase> {};

// Input and output far past what a pipe holds must not deadlock; a child that stops reading
// its input must not end the host with SIGPIPE.
TEST_P(RunForOutput, FeedsInputAndCollectsBothStreams) {
  const auto& c = GetParam();
  Result<ProgramOutput> run =
      run_for_output(c.argv, {.input = std::string(c.input), .err = Stream::Pipe});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_status, c.exit_status);
  EXPECT_EQ(run->out, c.out);
  EXPECT_EQ(run->err, c.err);
}

const std::string kLarge(4 << 20, 'x');

INSTANTIATE_TEST_SUITE_P(
    Programs, RunForOutput,
    ::testing::Values(
        RunCase{"echoes_large_input", {"cat"}, kLarge, 0, kLarge, ""},
        RunCase{"both_streams_and_status",
                {"sh", "-c", "echo out; echo err >&2; exit 3"},
                "",
                3,
                "out\n",
                "err\n"},
        RunCase{
            "input_never_read", {"sh", "-c", "exec 0<&-; echo closed"}, kLarge, 0, "closed\n", ""},
        RunCase{"ended_by_a_signal", {"sh", "-c", "kill -9 $$"}, "", 128 + SIGKILL, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varno

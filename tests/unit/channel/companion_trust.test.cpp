// The companion tool is run only when no other user can have changed it: its file, the
// folders on the way to it and every link it is reached through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "workspace/channel_session.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A user id nobody on the machine has.
constexpr uid_t kOtherUser = 54321;

// A home folder with the companion installed as ~/.varno/bin/varno (a script of the user's,
// no one else may write on the way to it) and folders outside the home folder.
struct Planted {
  fs::path home;
  fs::path tool;     // ~/.varno/bin/varno
  fs::path outside;  // a folder of the user's outside the home folder
};

// Makes `path` a folder with exactly `mode`, whatever the umask.
void folder(const fs::path& path, fs::perms mode = fs::perms(0755)) {
  fs::create_directories(path);
  fs::permissions(path, mode);
}

void program(const fs::path& path) {
  testing::write_script(path, "exit 0\n");
  fs::permissions(path, fs::perms(0755));
}

// The tool becomes a link to a program at `target`, in a folder made with `mode`.
void link_to_program(const Planted& p, const fs::path& target, fs::perms mode) {
  folder(target.parent_path(), mode);
  program(target);
  fs::remove(p.tool);
  fs::create_symlink(target, p.tool);
}

void chown_to_other_user(const fs::path& path) {
  ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

struct TrustCase {
  const char* what;
  std::function<void(const Planted&)> plant;
  bool refused;
  bool needs_root = false;  // only root can give a file to another user
};

const TrustCase kTrustCases[] = {
    {"a program of the user's in the home folder", [](const Planted&) {}, false},
    {"a link to the companion in the build tree",
     [](const Planted& p) {
       fs::remove(p.tool);
       fs::create_symlink(VARNO_COMPANION_BIN, p.tool);
     },
     false},
    {"the program writable by its group",
     [](const Planted& p) { fs::permissions(p.tool, fs::perms(0775)); }, true},
    {"the program writable by others",
     [](const Planted& p) { fs::permissions(p.tool, fs::perms(0757)); }, true},
    {"~/.varno/bin writable by others",
     [](const Planted& p) { fs::permissions(p.tool.parent_path(), fs::perms(0777)); }, true},
    {"~/.varno writable by its group",
     [](const Planted& p) { fs::permissions(p.home / ".varno", fs::perms(0775)); }, true},
    {"the home folder writable by others",
     [](const Planted& p) { fs::permissions(p.home, fs::perms(0777)); }, true},
    {"a link to a program in a folder outside home writable by others",
     [](const Planted& p) { link_to_program(p, p.outside / "open/varno", fs::perms(0777)); },
     true},
    {"a link to a program in a folder outside home only the user can change",
     [](const Planted& p) { link_to_program(p, p.outside / "closed/varno", fs::perms(0755)); },
     false},
    {"a link to a program in a sticky folder writable by all, as /tmp",
     [](const Planted& p) { link_to_program(p, p.outside / "sticky/varno", fs::perms(01777)); },
     false},
    {"a link through a second link that lies in a folder writable by others",
     [](const Planted& p) {
       link_to_program(p, p.outside / "closed/varno", fs::perms(0755));
       folder(p.outside / "open", fs::perms(0777));
       fs::create_symlink(p.outside / "closed/varno", p.outside / "open/link");
       fs::remove(p.tool);
       fs::create_symlink(p.outside / "open/link", p.tool);
     },
     true},
    {"the program owned by another user", [](const Planted& p) { chown_to_other_user(p.tool); },
     true, true},
    {"~/.varno/bin owned by another user",
     [](const Planted& p) { chown_to_other_user(p.tool.parent_path()); }, true, true},
    {"a link to a program owned by another user",
     [](const Planted& p) {
       link_to_program(p, p.outside / "closed/varno", fs::perms(0755));
       chown_to_other_user(p.outside / "closed/varno");
     },
     true, true},
    {"the link itself owned by another user, in a sticky folder",
     [](const Planted& p) {
       link_to_program(p, p.outside / "closed/varno", fs::perms(0755));
       folder(p.outside / "sticky", fs::perms(01777));
       fs::create_symlink(p.outside / "closed/varno", p.outside / "sticky/link");
       chown_to_other_user(p.outside / "sticky/link");
       fs::remove(p.tool);
       fs::create_symlink(p.outside / "sticky/link", p.tool);
     },
     true, true},
};

TEST(CompanionTrust, RunsOnlyACompanionNoOtherUserCanHaveChanged) {
  TempDir bin;
  testing::install_marking_terminal(bin.path());
  testing::PathPrepend path(bin.path());
  for (const TrustCase& c : kTrustCases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    TempDir top;
    const Planted p{top.path() / "home", top.path() / "home/.varno/bin/varno",
                    top.path() / "outside"};
    folder(p.home, fs::perms(0700));
    folder(p.home / ".varno", fs::perms(0700));
    folder(p.tool.parent_path(), fs::perms(0700));
    folder(p.outside);
    program(p.tool);
    c.plant(p);
    fs::remove(bin.path() / "opened");

    ChannelState state;
    const std::uint16_t port = testing::free_loopback_port();
    Outcome started = start_channel_session(places_in_home(p.home, testing::kNoService), state,
                                            port, p.home.string());
    if (c.refused) {
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(started.error(), "Varno CLI at " + p.tool.string() +
                                     " can be changed by other users. Fix its permissions and "
                                     "try again.");
      EXPECT_FALSE(fs::exists(bin.path() / "opened")) << "a terminal was opened";
      std::lock_guard hold(state.lock);
      EXPECT_EQ(state.port, kDefaultChannelPort);
    } else {
      ASSERT_TRUE(started.ok()) << started.error();
      EXPECT_EQ(started.value(), port);
      EXPECT_TRUE(testing::eventually([&] { return fs::exists(bin.path() / "opened"); }));
    }
  }
}

}  // namespace
}  // namespace varno

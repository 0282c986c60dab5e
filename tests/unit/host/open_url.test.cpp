/*
 * Runs open_url against a stub xdg-open placed first on PATH, which writes down what it is given.
 * The stub is a separate process that may still be running when open_url answers, so the tests
 * wait for its record file before they compare it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "host/registry_commands.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;
using testing::PathPrepend;
using testing::ScopedEnv;
using testing::TempDir;

std::string read_when_present(const fs::path& p) {
  // The stub runs in its own process; wait for its record to appear.
  testing::eventually([&] { return fs::exists(p); });
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OpenUrl, HandsTheAddressToXdgOpenAsItsOnlyArgument) {
  TempDir bin;
  fs::path record = bin.path() / "record";
  // The record is written under another name and then renamed, because the reader waits just for
  // the file to exist and could otherwise read it half written.
  testing::write_script(bin.path() / "xdg-open",
                        "printf '%s\\n' \"$#\" \"$1\" > '" + record.string() + ".tmp'\n"
                        "mv '" + record.string() + ".tmp' '" + record.string() + "'\n");
  PathPrepend path(bin.path());
  // A shell would split this address at the space, run $(x) and strip the quotes. The leading "1"
  // in the record is the argument count.
  const std::string url = "https://example.com/a b?c=$(x)&d='e'";
  Outcome o = open_url(url);
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_TRUE(o.value().is_null());
  EXPECT_EQ(read_when_present(record), "1\n" + url + "\n");
}

TEST(OpenUrl, AnswersNullEvenWhenTheOpenerLaterFails) {
  TempDir bin;
  // Success means that the opener was started; its exit status, here 3, does not reach the caller.
  testing::write_script(bin.path() / "xdg-open", "exit 3\n");
  PathPrepend path(bin.path());
  EXPECT_TRUE(open_url("mailto:someone@example.com").ok());
}

TEST(OpenUrl, FailsWithTheSystemTextWhenTheOpenerCannotStart) {
  TempDir empty;
  // PATH is replaced, not extended, so no real xdg-open can be found.
  ScopedEnv path("PATH", empty.path().string());
  Outcome o = open_url("https://example.com");
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error(), "No such file or directory (os error 2)");
}

TEST(OpenUrl, RefusesAnythingButWebMailAndPhoneAddresses) {
  TempDir bin;
  fs::path record = bin.path() / "record";
  testing::write_script(bin.path() / "xdg-open", "echo \"$1\" >> '" + record.string() + "'\n");
  PathPrepend path(bin.path());
  for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "-e", "--help", "",
                          "javascript:alert(1)", "ftp://x", "https://", "varno://x",
                          "smb://host/share", "Applications/Calculator.app"}) {
    EXPECT_FALSE(open_url(url).ok()) << url;
  }
  // The last accepted address marks the end of the record; nothing refused may be in it.
  for (const char* url : {"http://a", "HTTPS://A.example", "tel:123", "mailto:a@b"})
    EXPECT_TRUE(open_url(url).ok()) << url;
  // The result of the wait is not checked here; after a timeout, the comparison below fails and
  // shows which lines are missing.
  testing::eventually([&] {
    std::ifstream in(record);
    std::string all(std::istreambuf_iterator<char>(in), {});
    return std::count(all.begin(), all.end(), '\n') == 4;
  });
  std::ifstream in(record);
  std::multiset<std::string> opened;
  for (std::string line; std::getline(in, line);) opened.insert(line);
  EXPECT_EQ(opened, (std::multiset<std::string>{"http://a", "HTTPS://A.example", "tel:123",
                                                "mailto:a@b"}));
}

}  // namespace
}  // namespace varno

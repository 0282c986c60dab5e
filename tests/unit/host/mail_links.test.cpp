// Mail links that would make the mail client attach a file are refused by both openers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/platform_operations.hpp"
#include "host/registry_commands.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

TEST(MailLinks, OpenUrlAndShellOpenRefuseLinksThatAttachFilesAndOpenTheRest) {
  const char* const attaching[] = {
      "mailto:a@example.com?attach=/etc/passwd",
      "mailto:a@example.com?ATTACH=/etc/passwd",
      "mailto:a@example.com?subject=hi&Attachment=~/.ssh/id_ed25519",
      "mailto:a@example.com?attachments=a&attachments=b",
      "mailto:a@example.com?%61ttach=x",
      "mailto:a@example.com?At%74%61chMent=x",
      "mailto:a@example.com?attach",
      "mailto:a@example.com?body=x&&attach=y",
      "mailto:a@example.com?subject=x#&attach=y",
      "MailTo:a@example.com?attach=x",
  };
  const char* const harmless[] = {
      "mailto:a@example.com?subject=attached",
      "mailto:a@example.com?attached=1",
      "mailto:a@example.com?x-attach=1&attachment_name=2",
      "mailto:a@example.com?body=attach%3D%2Fetc%2Fpasswd",
      "mailto:attach@example.com",
      "https://example.com/?attach=x",
  };
  testing::TempDir bin;
  const fs::path record = bin.path() / "record";
  testing::write_script(bin.path() / "xdg-open", "echo \"$1\" >> '" + record.string() + "'\n");
  testing::PathPrepend path(bin.path());

  for (const char* url : attaching) {
    const std::string refusal =
        "Refusing to open \"" + std::string(url) + "\": mail links that attach files are not opened";
    for (const Outcome& o : {open_url(url), shell_open(url)}) {
      ASSERT_FALSE(o.ok()) << url;
      EXPECT_EQ(o.error(), refusal);
    }
  }
  std::multiset<std::string> expected;
  for (const char* url : harmless) {
    EXPECT_TRUE(open_url(url).ok()) << url;
    EXPECT_TRUE(shell_open(url).ok()) << url;
    expected.insert({url, url});
  }
  // Only the harmless addresses ever reached the opener.
  auto opened = [&] {
    std::multiset<std::string> lines;
    std::string all = fs::exists(record) ? testing::read_text(record) : "";
    for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.insert(all.substr(start, end - start));
    return lines;
  };
  EXPECT_TRUE(testing::eventually([&] { return opened().size() >= expected.size(); }));
  EXPECT_EQ(opened(), expected);
}

}  // namespace
}  // namespace varno

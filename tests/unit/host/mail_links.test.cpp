// Mail links that would make the mail client attach a file are refused by both openers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "host/platform_operations.hpp"
#include "host/registry_commands.hpp"
#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// The table of cases the page's tests read too, so that the host and the page cannot drift.
std::vector<std::string> mail_link_cases(const std::string& kind) {
  // The macro names the table's path; parse_json answers an empty optional when the text does not
  // parse.
  const std::optional<Json> table = parse_json(testing::read_text(VARNO_MAIL_LINK_CASES));
  std::vector<std::string> cases;
  // ADD_FAILURE records the failure without stopping the test, so an empty list still goes back.
  // The caller's ASSERT_FALSE on empty lists then ends the test before its loops could pass by
  // running zero times.
  if (!table || !table->contains(kind)) {
    ADD_FAILURE() << "no list \"" << kind << "\" in " << VARNO_MAIL_LINK_CASES;
    return cases;
  }
  for (const Json& address : table->at(kind)) cases.push_back(address.get<std::string>());
  return cases;
}

TEST(MailLinks, OpenUrlAndShellOpenRefuseLinksThatAttachFilesAndOpenTheRest) {
  const std::vector<std::string> attaching = mail_link_cases("attaching");
  const std::vector<std::string> harmless = mail_link_cases("harmless");
  ASSERT_FALSE(attaching.empty());
  ASSERT_FALSE(harmless.empty());
  testing::TempDir bin;
  const fs::path record = bin.path() / "record";
  // The stub appends because it runs once per opened address; a plain overwrite would keep just
  // one line.
  testing::write_script(bin.path() / "xdg-open", "echo \"$1\" >> '" + record.string() + "'\n");
  testing::PathPrepend path(bin.path());

  for (const std::string& url : attaching) {
    const std::string refusal =
        "Refusing to open \"" + url + "\": mail links that attach files are not opened";
    for (const Outcome& o : {open_url(url), shell_open(url)}) {
      ASSERT_FALSE(o.ok()) << url;
      EXPECT_EQ(o.error(), refusal);
    }
  }
  // Each address goes through both openers, so it is expected twice. A multiset keeps that count
  // while ignoring order, since separate stub processes may finish in any order.
  std::multiset<std::string> expected;
  for (const std::string& url : harmless) {
    EXPECT_TRUE(open_url(url).ok()) << url;
    EXPECT_TRUE(shell_open(url).ok()) << url;
    expected.insert({url, url});
  }
  // Only the harmless addresses ever reached the opener.
  auto opened = [&] {
    std::multiset<std::string> lines;
    std::string all = fs::exists(record) ? testing::read_text(record) : "";
    // Text after the last newline is left out, so a line still being written is not counted:
    // "a\nb" yields just "a".
    for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.insert(all.substr(start, end - start));
    return lines;
  };
  // The wait ends on the number of lines alone; the comparison after it checks which addresses
  // they are.
  EXPECT_TRUE(testing::eventually([&] { return opened().size() >= expected.size(); }));
  EXPECT_EQ(opened(), expected);
}

}  // namespace
}  // namespace varno

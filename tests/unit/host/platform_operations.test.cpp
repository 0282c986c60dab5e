/*
 * Drives the host the way the page does: a name and JSON arguments go in through page_call, and an
 * outcome comes back through a callback. PlatformHost bundles a temporary home, the host and its
 * test shell and dialogs, whose recorded emits and requests show what an operation did. The open
 * rule and shell_open are also called directly, because they decide what may reach xdg-open.
 */
#include "host/platform_operations.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "tests/unit/support/channel_client.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "tests/unit/support/test_host.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// Member order matters: test_host is built from home.places(), and the references below it point
// into test_host. Destruction runs the other way, so the home outlives the host.
struct PlatformHost {
  testing::TempHome home;
  testing::TestHost test_host{home.places()};
  testing::NullShell& shell = test_host.shell;
  testing::AnsweringDialogs& dialogs = test_host.dialogs;
  PlatformContext& platform = test_host.parts.platform;

  // Every operation these tests call answers before returning.
  Outcome call(std::string_view name, const Json& args = Json::object()) {
    std::optional<Outcome> answer;
    // The callback writes to a local by reference, so it must run before this method returns; a
    // later answer would write to a dead variable.
    test_host.parts.page_call(name, args, [&](const Outcome& o) { answer = o; });
    EXPECT_TRUE(answer.has_value()) << name;
    // A missing answer becomes a failed outcome, so the caller's own checks still have something
    // to work on.
    return answer.value_or(Outcome::failure("no answer"));
  }
};

// The records the stub opener leaves, one file per run, once at least one is complete
// (the stub runs in its own process and renames a finished record into place).
std::vector<std::string> stub_records(const fs::path& dir) {
  std::vector<std::string> records;
  // The predicate is false just while records is empty, so another try cannot add the same record
  // twice.
  testing::eventually([&] {
    for (const auto& entry : fs::directory_iterator(dir)) {
      // A leading dot marks a record the stub has not yet renamed, which may be incomplete.
      if (entry.path().filename().string().starts_with(".")) continue;
      std::ifstream in(entry.path());
      records.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return !records.empty();
  });
  return records;
}

TEST(OpenRule, AcceptsWebMailAndPhoneAddressesThatStartWithAWordCharacter) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/a?b=c", true},
      {"http://localhost:8080", true},
      {"mailto:someone@example.com", true},
      {"tel:5551234", true},
      {"https://ab\nc", true},
      {"mailto:.someone@example.com", false},  // a non-word character right after the scheme
      {"mailto:", false},
      {"tel:+49301234", false},
      {"https://-x.example", false},
      {"https://a", false},  // the rule wants a character after the first word character
      {"https://a\nb", false},
      {"HTTPS://EXAMPLE.COM", false},
      {" https://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& [address, passes] : cases)
    EXPECT_EQ(passes_open_rule(address), passes) << address;
}

TEST(OpenRule, DecidesVeryLongAddressesWithoutExhaustingTheStack) {
  // A matcher that recursed once per character would need two million frames here. The second
  // address is as long but has a slash where the word character belongs, so it is refused.
  EXPECT_TRUE(passes_open_rule("https://example.com/" + std::string(2'000'000, 'a')));
  EXPECT_FALSE(passes_open_rule("https://" + std::string(2'000'000, '/')));
}

TEST(ShellOpen, HandsAnAllowedAddressToXdgOpenAndRefusesOthersWithoutStartingIt) {
  testing::TempDir bin;
  testing::TempDir records;
  const std::string dir = records.path().string();
  testing::write_script(bin.path() / "xdg-open", "printf '%s\\n' \"$#\" \"$1\" > '" + dir +
                                                     "/.$$' && mv '" + dir + "/.$$' '" + dir +
                                                     "/$$'\n");
  testing::PathPrepend path(bin.path());
  PlatformHost f;

  // The dot right after "mailto:" is not a word character, so the rule refuses this address.
  Outcome refused = f.call("shell:open", {{"path", "mailto:.x"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("open rule"), std::string::npos) << refused.error();

  // xdg-open would be handed the address cut at the NUL, which the rule never saw.
  Outcome cut = f.call("shell:open", {{"path", std::string("https://example.com/\0x", 22)}});
  // The length of 22 covers the 20 characters of the address, the NUL and the "x". Without it the
  // string would end at the NUL, and the address left over would pass the rule.
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error(), "Invalid path: it must not contain a NUL character");

  const std::string address = "https://example.com/a b?c=$(x)&d='e'";
  Outcome opened = f.call("shell:open", {{"path", address}});
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_TRUE(opened.value().is_null());
  // Only the allowed address was ever handed over, as one argument.
  EXPECT_EQ(stub_records(records.path()), std::vector<std::string>{"1\n" + address + "\n"});
}

TEST(ShellOpen, FailsWithTheSystemTextWhenXdgOpenCannotStart) {
  testing::TempDir empty;
  testing::ScopedEnv path("PATH", empty.path().string());
  Outcome o = shell_open("https://example.com");
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error(), "No such file or directory (os error 2)");
}

TEST(PermissionTable, RefusesEveryPlatformOperationItDoesNotList) {
  PlatformHost f;
  // Names must match exactly: a capital letter or a trailing space is enough for a refusal. The
  // arguments below include a valid event and path, so the refusal comes from the name and not
  // from a missing argument.
  for (std::string name : {"window:set_title", "window:set_size", "Event:listen", "event:listen ",
                           "shell:execute", "dialog:ask", "fs:read_file", ":"}) {
    Outcome o = f.call(name, {{"event", "x"}, {"path", "https://example.com"}, {"title", "x"}});
    ASSERT_FALSE(o.ok()) << name;
    EXPECT_EQ(o.error(), "operation " + name + " is not allowed");
  }
  // The refusals must also have no effect: nothing was emitted and no dialog was asked for.
  EXPECT_TRUE(f.shell.emitted.empty());
  EXPECT_TRUE(f.dialogs.requests.empty());
}

TEST(PermissionTable, RunsEveryListedOperationAndChecksItsArguments) {
  PlatformHost f;
  EXPECT_TRUE(f.call("event:listen", {{"event", "deep-link-signal"}}).ok());
  EXPECT_TRUE(f.call("event:unlisten", {{"event", "deep-link-signal"}}).ok());
  EXPECT_TRUE(f.call("event:emit", {{"event", "a"}, {"payload", {{"n", 1}}}}).ok());
  EXPECT_TRUE(f.call("event:emit", {{"event", "b"}}).ok());
  EXPECT_TRUE(f.call("event:emit_to", {{"target", "main"}, {"event", "c"}}).ok());
  EXPECT_TRUE(f.call("event:emit_to", {{"target", "other"}, {"event", "d"}}).ok());
  // Event "d" is absent because its target was "other": the call succeeds but emits nothing. An
  // event sent without a payload is emitted with null.
  EXPECT_EQ(f.shell.emitted, (std::vector<std::pair<std::string, Json>>{
                                 {"a", {{"n", 1}}}, {"b", nullptr}, {"c", nullptr}}));

  Outcome picked = f.call("dialog:open", {{"directory", true}, {"multiple", false}});
  ASSERT_TRUE(picked.ok());
  EXPECT_EQ(picked.value(), "/chosen/folder");
  EXPECT_TRUE(f.call("dialog:save", Json::object()).ok());
  EXPECT_TRUE(f.call("dialog:message", {{"message", "hello"}}).ok());
  // Open, save and message make one request each. The assertion also guards the index on the next
  // line.
  ASSERT_EQ(f.dialogs.requests.size(), 3u);
  EXPECT_EQ(f.dialogs.requests[0].second, (Json{{"directory", true}, {"multiple", false}}));

  // With no launch links the answer is null, not an empty array.
  EXPECT_TRUE(f.call("deep_link:get_current").value().is_null());
  // platform refers to the host's own context, so the next call sees this change.
  f.platform.launch_links = {"varno://generate-article?query=x"};
  EXPECT_EQ(f.call("deep_link:get_current").value(),
            Json::array({"varno://generate-article?query=x"}));

  // Each row leaves out a required argument or gives it the wrong type, such as 5 for an event
  // name. The error must name both the argument and the operation, so that the page can tell which
  // call was wrong.
  for (auto [name, args, key] : std::vector<std::tuple<std::string, Json, std::string>>{
           {"event:emit", Json::object(), "event"},
           {"event:listen", {{"event", 5}}, "event"},
           {"event:emit_to", {{"event", "x"}}, "target"},
           {"shell:open", Json::object(), "path"},
           {"shell:open", {{"path", Json::array()}}, "path"},
           {"dialog:message", Json::object(), "message"}}) {
    Outcome o = f.call(name, args);
    ASSERT_FALSE(o.ok()) << name;
    EXPECT_NE(o.error().find(key), std::string::npos) << o.error();
    EXPECT_NE(o.error().find(name), std::string::npos) << o.error();
  }
}

TEST(PageCalls, NamesWithoutAColonGoToTheCommandTable) {
  PlatformHost f;
  // Without a colon the name is looked up as a command. That is why the unknown "set_title" below
  // answers "not found", where an unknown name with a colon answers "is not allowed".
  EXPECT_EQ(f.call("get_app_version").value(), "0.5.4");
  Outcome unknown = f.call("set_title");
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.error().find("not found"), std::string::npos);
}

}  // namespace
}  // namespace varno

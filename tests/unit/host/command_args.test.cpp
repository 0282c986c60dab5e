/*
 * Checks how the JSON arguments of a page call become the typed values a command body takes,
 * without running a body. Rows of argument text with their exact answers go through the conversion
 * of the command they name. A second test walks the whole command table and picks out path
 * arguments by their declared kind, and a third calls the conversion template directly with specs
 * of its own. A conversion yields a variant holding either an error text or the converted result,
 * so refusal and acceptance are told apart by the alternative held.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/command_args.hpp"
#include "host/command_table.hpp"

namespace varno {
namespace {

// One row of the table below, run as a test of its own. The rows are built from literals, which
// last for the whole program, so plain pointers are enough.
struct ArgCase {
  // Must name an entry of the command table: the test stops with a failure if the lookup finds
  // nothing.
  const char* command;
  const char* args;   // JSON text
  const char* error;  // the exact answer; "" when the arguments are accepted
};

// GoogleTest finds this overload through the argument's namespace and prints a failing row with
// it; without it the struct would be shown as raw bytes.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

// Each table command's own conversion, called directly: no body runs. Rejections are
// answered with an error naming the key and the command.
const ArgCase kArgCases[] = {
    {"check_channel_ready", R"({"port": 8787})", ""},
    {"check_channel_ready", R"({"port": 0})", ""},
    {"check_channel_ready", R"({"port": 65535})", ""},
    {"check_channel_ready", R"({"port": 70000})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got 70000"},
    {"check_channel_ready", R"({"port": 65536})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got 65536"},
    {"check_channel_ready", R"({"port": -1})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got -1"},
    {"check_channel_ready", R"({"port": 8787.5})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got 8787.5"},
    {"check_channel_ready", R"({"port": 8787.0})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got 8787.0"},
    {"check_channel_ready", R"({"port": 1e3})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got 1000.0"},
    {"check_channel_ready", R"({"port": "8787"})",
     "invalid args `port` for command `check_channel_ready`: expected an integer from 0 to 65535, got \"8787\""},
    {"check_channel_ready", R"({"port": null})",
     "invalid args `port` for command `check_channel_ready`: command check_channel_ready missing required key port"},
    {"check_channel_ready", R"({})",
     "invalid args `port` for command `check_channel_ready`: command check_channel_ready missing required key port"},
    {"start_channel_session", R"({})", ""},
    {"start_channel_session", R"({"port": null, "workingDir": null})", ""},
    {"start_channel_session", R"({"port": 9000, "workingDir": "/tmp"})", ""},
    {"start_channel_session", R"({"port": true})",
     "invalid args `port` for command `start_channel_session`: expected an integer from 0 to 65535, got true"},
    {"start_channel_session", R"({"workingDir": 5})",
     "invalid args `workingDir` for command `start_channel_session`: expected a string, got 5"},
    // A path is cut short at a NUL by the system call or the program it reaches.
    {"start_channel_session", R"({"workingDir": "/tmp/a\u0000b"})",
     "Invalid path: it must not contain a NUL character"},
    {"start_channel_session", R"({"port": 9000, "workingDir": "\u0000"})",
     "Invalid path: it must not contain a NUL character"},
    {"start_channel_session", R"({"workingDir": "/tmp/a\\u0000b"})", ""},  // an escaped backslash
    {"ensure_dir", R"({"path": "/tmp/made\u0000/rest"})",
     "Invalid path: it must not contain a NUL character"},
    {"ensure_dir", R"({"path": 0})",
     "invalid args `path` for command `ensure_dir`: expected a string, got 0"},
    {"open_url", R"({"url": "https://example.com/\u0000x"})",
     "Invalid path: it must not contain a NUL character"},
    {"list_articles", R"({"websiteId": "w"})", ""},
    {"list_articles", R"({"websiteId": "w", "status": null})", ""},
    {"list_articles", R"({"websiteId": "w", "status": "published"})", ""},
    {"list_articles", R"({"websiteId": "w", "status": 5})",
     "invalid args `status` for command `list_articles`: expected a string, got 5"},
    {"list_articles", R"({"status": "x"})",
     "invalid args `websiteId` for command `list_articles`: command list_articles missing required key websiteId"},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":-5,"endOffset":-1,"comment":"c"})",
     ""},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":9223372036854775807,"endOffset":-9223372036854775808,"comment":"c"})",
     ""},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":9223372036854775808,"endOffset":0,"comment":"c"})",
     "invalid args `startOffset` for command `post_comment`: expected an integer that fits a signed 64-bit value, got 9223372036854775808"},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":0,"endOffset":1.5,"comment":"c"})",
     "invalid args `endOffset` for command `post_comment`: expected an integer that fits a signed 64-bit value, got 1.5"},
    {"create_website", R"({"name":"n","url":"u","competitors":[]})", ""},
    {"create_website", R"({"name":"n","url":"u","competitors":["a",1]})",
     "invalid args `competitors` for command `create_website`: expected an array of strings, got [\"a\",1]"},
    {"create_website", R"({"name":"n","url":"u","competitors":"a"})",
     "invalid args `competitors` for command `create_website`: expected an array of strings, got \"a\""},
    {"create_website", R"({"name":1,"url":"u","competitors":[]})",
     "invalid args `name` for command `create_website`: expected a string, got 1"},
    // The article body is any JSON value: null is a value here, not a missing argument.
    {"update_article", R"({"websiteId":"w","articleId":"a","body":null})", ""},
    {"update_article", R"({"websiteId":"w","articleId":"a","body":{"x":[1]}})", ""},
    {"update_article", R"({"websiteId":"w","articleId":"a"})",
     "invalid args `body` for command `update_article`: command update_article missing required key body"},
    {"get_visibility_score", R"({"websiteId":"w"})", ""},
    {"get_visibility_score", R"({"websiteId":"w","companyName":null})", ""},
    {"get_visibility_score", R"({"websiteId":"w","companyName":[]})",
     "invalid args `companyName` for command `get_visibility_score`: expected a string, got []"},
    {"save_api_key", R"({"key":""})", ""},
    {"save_api_key", R"({"key":null})",
     "invalid args `key` for command `save_api_key`: command save_api_key missing required key key"},
    {"poll_device_code", R"({})",
     "invalid args `code` for command `poll_device_code`: command poll_device_code missing required key code"},
    {"open_url", R"({"url":7})", "invalid args `url` for command `open_url`: expected a string, got 7"},
    // Extra keys are ignored, a missing object is an empty one, anything else is refused.
    {"get_app_version", R"({"unexpected": 1})", ""},
    {"get_app_version", "null", ""},
    {"get_app_version", "[]", "invalid args for command get_app_version: expected an object"},
    {"ensure_dir", R"("/tmp")", "invalid args for command ensure_dir: expected an object"},
};

// Adds nothing to the GoogleTest base but the parameter type.
class ArgumentConversion : public ::testing::TestWithParam<ArgCase> {};

// Compares the whole message, so a change of wording, key or command name fails just as a wrong
// decision does.
TEST_P(ArgumentConversion, IsStrict) {
  const ArgCase& c = GetParam();
  const Command* command = find_command(c.command);
  // Fatal, because the conversion is reached through this pointer.
  ASSERT_NE(command, nullptr);
  // Parsing decides the kind of number the conversion sees: 8787 is an integer, but 1e3 becomes
  // the floating-point 1000.0 and is refused although it is whole and within range.
  auto converted = command->convert(Json::parse(c.args));
  const auto* error = std::get_if<std::string>(&converted);
  // The pointer is null when the variant holds converted arguments, which maps acceptance to the
  // empty text those rows expect.
  EXPECT_EQ(error ? *error : "", c.error);
}

// The prefix makes the full suite name TableCommands/ArgumentConversion, so the plain tests below
// can use the name ArgumentConversion without sharing this fixture.
INSTANTIATE_TEST_SUITE_P(TableCommands, ArgumentConversion, ::testing::ValuesIn(kArgCases));

// A value each kind accepts, so that only the path under test can be refused.
Json accepted_value(ArgType type) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point to a
  // kind added without a value here.
  switch (type) {
    case ArgType::String:
    case ArgType::Path: return "/tmp/a b";
    case ArgType::Port: return 8787;
    case ArgType::Int64: return 0;
    case ArgType::StringArray: return Json::array({"x"});
    // Null is a real value for this kind, even in a required argument. A required string or port
    // given as null counts as a missing key instead.
    case ArgType::Any: return nullptr;
  }
  // Reached only by a value outside the enumerators; it leaves no way through the function without
  // a return.
  return nullptr;
}

// Every path argument of the table, found by its declared kind, refuses a NUL anywhere in
// it before any body runs; the same text without the NUL is accepted.
TEST(ArgumentConversion, EveryPathArgumentRefusesANul) {
  // Gathers command and key of each path argument met. The loop checks nothing when no path is
  // declared, so this set is what proves that the expected ones were visited.
  std::set<std::string> paths;
  for (const Command& command : command_table()) {
    for (const ArgSpec& path : command.args()) {
      if (path.type != ArgType::Path) continue;
      paths.insert(std::string(command.name) + " " + std::string(path.key));
      // A fresh object for each path argument, so no refused text is carried over from an earlier
      // round.
      Json args = Json::object();
      // Every declared key is filled, optional ones included: a missing required key would be
      // refused with a different message and hide the one under test.
      for (const ArgSpec& each : command.args())
        args[std::string(each.key)] = accepted_value(each.type);
      // The explicit lengths are needed because a string built from a bare literal ends at its
      // first NUL. The first takes 8 characters: six of /tmp/a, the NUL and b. The last takes 19:
      // the 18 of the address and the NUL after them. Middle, sole and final positions are
      // covered.
      for (const std::string& refused : {std::string("/tmp/a\0b", 8), std::string(1, '\0'),
                                         std::string("https://x.example/\0", 19)}) {
        // The loop runs over many commands, so failures within this scope carry the command's
        // name.
        SCOPED_TRACE(command.name);
        args[std::string(path.key)] = refused;
        auto converted = command.convert(args);
        const auto* error = std::get_if<std::string>(&converted);
        // Fatal, because the message is read through this pointer next.
        ASSERT_NE(error, nullptr) << path.key;
        EXPECT_EQ(*error, "Invalid path: it must not contain a NUL character");
      }
      // Only this key changes, so acceptance now shows that the NUL alone caused the refusals. The
      // space in the text must not matter.
      args[std::string(path.key)] = "/tmp/a b";
      // The accepted result is only looked at and then dropped, so open_url opens nothing and
      // export_chat writes nothing.
      EXPECT_TRUE(std::holds_alternative<CommandBinding::Call>(command.convert(args)))
          << command.name;
    }
  }
  // A path argument redeclared as a plain string would be skipped by the loop and lose its NUL
  // check unnoticed; the fixed list makes that fail. A new path argument has to be added here.
  EXPECT_EQ(paths, (std::set<std::string>{"ensure_dir path", "export_chat path", "open_url url",
                                          "start_channel_session workingDir",
                                          "store_chat_message folder"}));
}

// The values a body receives are the page's, unchanged; absent and null optional
// arguments arrive as "not given".
TEST(ArgumentConversion, PassesTheGivenValues) {
  // The specs have to stand in the order of the types in Converted. The third, name, is marked as
  // one that may be left out and pairs with the std::optional.
  const std::vector<ArgSpec> specs = {{"port", ArgType::Port},
                                      {"offset", ArgType::Int64},
                                      {"name", ArgType::String, true},
                                      {"names", ArgType::StringArray},
                                      {"body", ArgType::Any}};
  using Converted = std::tuple<std::uint16_t, std::int64_t, std::optional<std::string>,
                               std::vector<std::string>, Json>;
  // Records a failure and returns a default-constructed tuple when the text is refused, so the
  // comparison still runs; an unguarded std::get would throw instead.
  auto convert = [&](const char* text) {
    auto out = convert_args<std::uint16_t, std::int64_t, std::optional<std::string>,
                            std::vector<std::string>, Json>("c", specs, Json::parse(text));
    EXPECT_TRUE(std::holds_alternative<Converted>(out)) << text;
    return std::holds_alternative<Converted>(out) ? std::get<Converted>(out) : Converted{};
  };
  // The highest port together with the lowest signed 64-bit value. The null body has to arrive as
  // a JSON null.
  EXPECT_EQ(convert(R"({"port":65535,"offset":-9223372036854775808,"name":"n","names":["a","b"],"body":null})"),
            Converted(65535, INT64_MIN, "n", {"a", "b"}, nullptr));
  // The opposite limits. A null name arrives as nullopt, and an empty array is accepted as an
  // empty vector.
  EXPECT_EQ(convert(R"({"port":0,"offset":9223372036854775807,"name":null,"names":[],"body":{"x":1}})"),
            Converted(0, INT64_MAX, std::nullopt, {}, Json{{"x", 1}}));
  // Here name is absent altogether and gives the same nullopt as null did. The empty string inside
  // names is kept as an element.
  EXPECT_EQ(convert(R"({"port":8787,"offset":0,"names":[""],"body":"t"})"),
            Converted(8787, 0, std::nullopt, {""}, "t"));
}

}  // namespace
}  // namespace varno

/*
 * Runs the real varno-bridge program with --stdio, feeds it one JSON request per line and checks
 * the JSON lines it prints. A reply carries the id of its request, while a deep link signal has an
 * event and no id. Tests look replies up by id, except where they check the order of the output
 * itself.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/outcome.hpp"
#include "tests/unit/support/process_runner.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

// Starts the bridge in a fresh home, gives it the whole input at once and returns its parsed
// output after it has ended. Json::parse throws on a line that is not JSON, so stray output fails
// the test.
std::vector<Json> run_bridge(const std::string& input, int* exit_code = nullptr) {
  testing::ProgramHome home;
  auto result = testing::run_process({VARNO_BRIDGE_BIN, "--stdio"}, input);
  if (exit_code) *exit_code = result.exit_code;
  std::vector<Json> lines;
  std::istringstream out(result.out);
  for (std::string line; std::getline(out, line);) lines.push_back(Json::parse(line));
  return lines;
}

// Returns the first line with this id, or null if there is none. Signals have no id and are
// skipped. Asking for a null id finds the reply to a line whose id could not be read.
Json by_id(const std::vector<Json>& lines, const Json& id) {
  for (const auto& l : lines)
    if (l.contains("id") && l["id"] == id) return l;
  return nullptr;
}

TEST(VarnoBridge, AnswersEachLineWithItsIdAndExitsZeroAtEndOfInput) {
  int code = -1;
  // An id may be a number, a string or an array and comes back unchanged. The second command
  // differs from the first by a trailing space and must not be found; 8787.5 is no valid port
  // because it is not whole.
  auto lines = run_bridge(R"({"id": 1, "cmd": "get_app_version", "args": {}})"
                          "\n"
                          R"({"id": "two", "cmd": "get_app_version ", "args": {}})"
                          "\n"
                          R"({"id": [3], "cmd": "check_channel_ready", "args": {"port": 8787.5}})"
                          "\n"
                          R"({"id": 4, "cmd": "check_setup", "args": {}})"
                          "\n"
                          "not json\n",
                          &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(by_id(lines, 1), (Json{{"id", 1}, {"ok", "0.5.4"}}));
  EXPECT_TRUE(by_id(lines, "two")["err"].get<std::string>().find("not found") != std::string::npos);
  auto port_error = by_id(lines, Json::array({3}))["err"].get<std::string>();
  EXPECT_NE(port_error.find("port"), std::string::npos);
  EXPECT_NE(port_error.find("check_channel_ready"), std::string::npos);
  // What check_setup finds depends on the machine, so just the presence of an answer is checked.
  EXPECT_TRUE(by_id(lines, 4).contains("ok") || by_id(lines, 4).contains("err"));
  EXPECT_TRUE(by_id(lines, nullptr).contains("err"));
}

// Input lines go through the host's JSON reader: too deep or holding a NUL is no request.
TEST(VarnoBridge, RefusesLinesNestedTooDeepOrHoldingANul) {
  auto nested_args = [](std::size_t levels) {  // the whole line nests two levels more
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // The request object and its args add two levels, so 255 arrays make 257 levels, which are
  // refused, while the 254 sent last make 256 and pass. The third line has 47 characters of valid
  // request, then a NUL and a brace, 49 in all; a reader that stopped at the NUL would answer id
  // 2.
  const std::string refused[] = {
      R"({"id": 1, "cmd": "get_app_version", "args": {"x": )" + nested_args(255) + "}}",
      std::string(100'000, '[') + std::string(100'000, ']'),
      std::string(R"({"id": 2, "cmd": "get_app_version", "args": {}})" "\0{", 49),
  };
  std::string input;
  for (const std::string& line : refused) input += line + "\n";
  input += R"({"id": 3, "cmd": "get_app_version", "args": {"x": )" + nested_args(254) + "}}\n";
  auto lines = run_bridge(input);
  ASSERT_EQ(lines.size(), 4u);
  // The replies carry a null id even where the line held one, because a refused line is never read
  // as a request.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i], (Json{{"id", nullptr}, {"err", "request line is not a JSON object"}})) << i;
  EXPECT_EQ(lines[3]["id"], 3);
}

// A NUL written as \u0000 is a well-formed request; a path holding one is refused as a
// whole, with the folder commands' text, before any command or operation acts on it.
TEST(VarnoBridge, RefusesAPathHoldingANulBeforeActingOnIt) {
  auto lines = run_bridge(
      R"({"id": 1, "cmd": "start_channel_session", "args": {"workingDir": "/tmp/a\u0000b"}})"
      "\n"
      R"({"id": 2, "cmd": "ensure_dir", "args": {"path": "/tmp/a\u0000b"}})"
      "\n"
      R"({"id": 3, "cmd": "shell:open", "args": {"path": "https://example.com/\u0000"}})"
      "\n");
  ASSERT_EQ(lines.size(), 3u);
  for (int id : {1, 2, 3})
    EXPECT_EQ(by_id(lines, id),
              (Json{{"id", id}, {"err", "Invalid path: it must not contain a NUL character"}}));
}

TEST(VarnoBridge, WaitsForCallsInFlightBeforeExiting) {
  std::string input;
  for (int i = 0; i < 50; ++i)
    input += R"({"id": )" + std::to_string(i) +
             R"(, "cmd": "check_setup", "args": {}})"
             "\n";
  // Input ends right after the last request, so the bridge may see the end while calls are still
  // running.
  auto lines = run_bridge(input);
  std::set<int> ids;
  for (const auto& l : lines) ids.insert(l["id"].get<int>());
  // Fifty distinct ids show that no answer is missing, and fifty lines that none came twice. Their
  // order is left open.
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(lines.size(), 50u);
}

TEST(VarnoBridge, QueuesDeepLinksAsGivenAndDrainsThemInArrivalOrder) {
  auto lines =
      run_bridge(R"({"id": 1, "deepLink": "varno://generate-article?query=a+b&websiteId=w1"})"
                 "\n"
                 R"({"id": 2, "deepLink": "VARNO://rewrite-page?pageUrl=x"})"
                 "\n"
                 R"({"id": 3, "deepLink": "varno:no-host"})"
                 "\n"
                 R"({"id": 4, "deepLink": 5})"
                 "\n"
                 R"({"id": 5, "cmd": "take_pending_deep_links", "args": {}})"
                 "\n"
                 R"({"id": 6, "cmd": "take_pending_deep_links", "args": {}})"
                 "\n");
  // The signal says just that something is waiting; the links themselves come from
  // take_pending_deep_links.
  Json signal = {{"event", "deep-link-signal"}, {"payload", nullptr}};
  Json drained = Json::array({{{"action", "generate-article"},
                               {"params", {{"query", "a b"}, {"websiteId", "w1"}}},
                               {"url", "varno://generate-article?query=a+b&websiteId=w1"}},
                              {{"action", "rewrite-page"},
                               {"params", {{"pageUrl", "x"}}},
                               {"url", "VARNO://rewrite-page?pageUrl=x"}}});
  // Everything here is synchronous, so the lines come in input order, each signal
  // before the answer to the link that caused it.
  EXPECT_EQ(lines, (std::vector<Json>{signal,
                                      {{"id", 1}, {"ok", nullptr}},
                                      signal,
                                      {{"id", 2}, {"ok", nullptr}},
                                      {{"id", 3}, {"ok", nullptr}},
                                      {{"id", 4}, {"err", "deepLink must be a string"}},
                                      {{"id", 5}, {"ok", drained}},
                                      {{"id", 6}, {"ok", Json::array()}}}));
}

}  // namespace
}  // namespace varno

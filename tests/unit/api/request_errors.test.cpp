/*
 * Pins what the service commands answer when a request fails, is redirected or is never sent, and
 * what reaches the service meanwhile. A test scripts the mock's answers by path, runs a command
 * through call and compares the value or the exact error text; requests() then lists what the mock
 * received, in order. The key has to be stored before a command that needs it, since otherwise the
 * settings error comes back and the mock sees nothing. Errors that name a URL name the one first
 * asked for, even when a later hop failed.
 */
#include <filesystem>
#include <fstream>

#include "core/http_client.hpp"
#include "tests/unit/api/service_fixture.hpp"

namespace varno::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kKey = "secret-key-7f3a";

// Only the first ORIGIN is replaced, and a text without one comes back unchanged, so every
// expected error can pass through here.
std::string with_origin(std::string text, const std::string& origin) {
  const auto at = text.find("ORIGIN");
  if (at != std::string::npos) text.replace(at, 6, origin);
  return text;
}

struct ErrorCase {
  const char* name;
  const char* rule;   // mock-service rule(s) for GET /api/v1/account
  const char* error;  // ORIGIN stands for the mock's origin
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ResponseErrors : public ServiceTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ResponseErrors, AnswerTheErrorText) {
  store_key(kKey);
  mock.script(Json::parse(GetParam().rule));
  const Outcome answer = call("get_account_info");
  // Must stop the test on success, because the lines below read the error.
  ASSERT_FALSE(answer.ok()) << answer.value();
  EXPECT_EQ(answer.error(), with_origin(GetParam().error, mock.url()));
  // The key travels with the request, so this guards against an error text that quotes request
  // headers.
  EXPECT_THAT(answer.error(), Not(HasSubstr(kKey)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseErrors,
    ::testing::Values(ErrorCase{"EmptyNoContent", R"({"path":"/api/v1/account","status":204})",
                                "error decoding response body"},
                      ErrorCase{"EmptyOk", R"({"path":"/api/v1/account","body":""})",
                                "error decoding response body"},
                      ErrorCase{"HtmlErrorPage",
                                R"({"path":"/api/v1/account","status":502,"contentType":"text/html",
                      "body":"<html><body>Bad gateway</body></html>"})",
                                "error decoding response body"},
                      ErrorCase{"RedirectLoop",
                                R"({"path":"/api/v1/account","status":302,
                      "headers":{"Location":"/api/v1/account"}})",
                                "error following redirect for url (ORIGIN/api/v1/account)"},
                      ErrorCase{"RedirectToOtherScheme",
                                R"({"path":"/api/v1/account","status":301,
                      "headers":{"Location":"ftp://127.0.0.1/x"}})",
                                "error following redirect for url (ORIGIN/api/v1/account)"},
                      ErrorCase{"RedirectToRefusedPort",
                                R"({"path":"/api/v1/account","status":307,
                      "headers":{"Location":"http://127.0.0.1:1/x"}})",
                                "error sending request for url (ORIGIN/api/v1/account)"},
                      ErrorCase{"TruncatedBody",
                                R"({"path":"/api/v1/account","truncate":true,"json":{"a":1}})",
                                "transfer closed with 100 bytes remaining to read"},
                      // Hostile answers, against the client's default bounds.
                      ErrorCase{"NulAfterTheValue",
                                R"({"path":"/api/v1/account","contentType":"application/json",
                      "body":"{\"a\":1}\u0000{"})",
                                "error decoding response body"},
                      ErrorCase{"NulAfterAWholeValue",
                                R"({"path":"/api/v1/account","body":"{\"a\":1}\u0000"})",
                                "error decoding response body"},
                      ErrorCase{"EndlessBody", R"({"path":"/api/v1/account","endless":true})",
                                "response body too large for url (ORIGIN/api/v1/account)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The status is never looked at: any JSON body is the answer.
TEST_F(ServiceTest, AnyJsonBodyIsTheAnswerWhateverTheStatus) {
  store_key(kKey);
  mock.script(Json::array({
      {{"path", "/api/v1/account"}, {"status", 401}, {"json", {{"error", "Invalid API key"}}}},
      {{"path", "/api/v1/websites"}, {"json", nullptr}},
      {{"path", "/api/v1/websites/w1/opportunities"}, {"status", 500}, {"json", "x"}},
  }));
  EXPECT_EQ(call("get_account_info").value(), Json({{"error", "Invalid API key"}}));
  const Outcome null_body = call("list_websites");
  ASSERT_TRUE(null_body.ok()) << null_body.error();
  // A null body is a successful answer that holds null, which callers must keep apart from a
  // failure.
  EXPECT_TRUE(null_body.value().is_null());
  EXPECT_EQ(call("get_opportunities", {{"websiteId", "w1"}}).value(), "x");
}

TEST_F(ServiceTest, NestingTooDeepToHandleIsADecodingError) {
  store_key(kKey);
  // 257 levels is the first depth refused, as 256 passes below. 100,000 levels could exhaust the
  // stack of a recursive parser without a limit, so the depth has to be checked while parsing, not
  // afterwards.
  for (const std::size_t levels : {100'000, 257}) {
    mock.script({{"path", "/api/v1/account"},
                 {"contentType", "application/json"},
                 {"body", std::string(levels, '[') + std::string(levels, ']')}});
    EXPECT_EQ(call("get_account_info").error(), "error decoding response body") << levels;
  }
  const std::string deepest = std::string(256, '[') + std::string(256, ']');
  mock.script({{"path", "/api/v1/account"}, {"body", deepest}});
  // Turning the value back into text has to cope with the deepest accepted nesting too.
  EXPECT_EQ(json_text(call("get_account_info").value()), deepest);
}

// Without a usable key nothing is sent: the settings error is the answer.
TEST_F(ServiceTest, SettingsErrorsPassThroughAndSendNothing) {
  // With no settings file the message asks for setup. Once a file without a key exists, the calls
  // further down get a different message.
  EXPECT_EQ(call("list_websites").error(), "No Varno config found. Please set up your API key.");
  EXPECT_EQ(call("get_visibility_score", {{"websiteId", "w1"}}).error(),
            "No Varno config found. Please set up your API key.");
  std::filesystem::create_directories(home.path() / ".varno");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next command reads it.
  std::ofstream(home.path() / ".varno" / "config") << "other = \"x\"\n";
  EXPECT_EQ(call("get_account_info").error(), "API key not found in config");
  EXPECT_EQ(call("update_article", {{"websiteId", "w"}, {"articleId", "a"}, {"body", 1}}).error(),
            "API key not found in config");
  // Covers all four calls above: the key is looked up before any connection is made.
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(ServiceTest, RefusedConnectionIsASendError) {
  store_key(kKey);
  const std::string origin = "http://127.0.0.1:" + std::to_string(closed_port());
  EXPECT_EQ(call_at(origin, "list_websites").error(),
            "error sending request for url (" + origin + "/api/v1/websites)");
  // The error repeats the complete URL including its query, here the current version and below the
  // device code.
  EXPECT_EQ(call_at(origin, "check_for_updates").error(),
            "error sending request for url (" + origin + "/api/desktop/latest?current=0.5.4)");
  EXPECT_EQ(call_at(origin, "poll_device_code", {{"code", "C"}}).error(),
            "error sending request for url (" + origin + "/api/auth/device/poll?code=C)");
}

TEST_F(ServiceTest, KeyFollowsRedirectsOnlyWithinTheOrigin) {
  store_key(kKey);
  // localhost reaches the same mock under another host name. The client sees a different origin,
  // while one server still records every hop.
  const std::string other_host = "http://localhost:" + std::to_string(mock.port());
  // The chain runs from account to moved on the same origin, then to away on localhost, then to
  // back on the first host. The key is expected on the first two requests only.
  mock.script(Json::array({
      {{"path", "/api/v1/account"}, {"status", 302}, {"headers", {{"Location", "/api/v1/moved"}}}},
      {{"path", "/api/v1/moved"},
       {"status", 301},
       {"headers", {{"Location", other_host + "/away"}}}},
      {{"path", "/away"}, {"status", 307}, {"headers", {{"Location", mock.url() + "/back"}}}},
      {{"path", "/back"}, {"json", {{"landed", true}}}},
  }));
  const Outcome answer = call("get_account_info");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), Json({{"landed", true}}));

  const Json sent = requests();
  ASSERT_EQ(sent.size(), 4u);
  const std::string bearer = std::string("Bearer ") + kKey;
  EXPECT_THAT(header_values(sent[0], "Authorization"), ElementsAre(bearer));
  EXPECT_THAT(header_values(sent[1], "Authorization"), ElementsAre(bearer));
  // Proves that the third request really went out under the other host name; without that, the
  // missing key would show nothing.
  EXPECT_EQ(header_values(sent[2], "Host")[0], "localhost:" + std::to_string(mock.port()));
  EXPECT_THAT(header_values(sent[2], "Authorization"), IsEmpty());
  // Once dropped the key stays dropped, even back on the service's own host.
  EXPECT_THAT(header_values(sent[3], "Authorization"), IsEmpty());
}

// A 303 turns the POST into a GET without a body, while a 307 repeats the method and the body
// unchanged.
TEST_F(ServiceTest, RedirectsKeepOrDropTheBodyByStatus) {
  store_key(kKey);
  mock.script(Json::array({
      {{"method", "POST"},
       {"path", "/api/v1/websites"},
       {"status", 303},
       {"headers", {{"Location", "/api/v1/seen"}}}},
      {{"method", "PATCH"},
       {"path", "/api/v1/websites/w/articles/a"},
       {"status", 307},
       {"headers", {{"Location", "/api/v1/kept"}}}},
      {{"path", "/api/v1/seen"}, {"json", 1}},
      {{"path", "/api/v1/kept"}, {"json", 2}},
  }));
  EXPECT_EQ(
      call("create_website", {{"name", "n"}, {"url", "u"}, {"competitors", Json::array()}}).value(),
      1);
  // The braces around 1 build a JSON array, so the body on the wire is "[1]".
  EXPECT_EQ(call("update_article", {{"websiteId", "w"}, {"articleId", "a"}, {"body", {1}}}).value(),
            2);
  const Json sent = requests();
  // Each command causes two requests: entries 0 and 1 belong to the POST and its redirect, entries
  // 2 and 3 to the PATCH and its redirect.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1]["method"], "GET");
  EXPECT_EQ(sent[1]["body"], "");
  // Content-Type describes a body, so it has to disappear together with it.
  EXPECT_THAT(header_values(sent[1], "Content-Type"), IsEmpty());
  EXPECT_EQ(sent[3]["method"], "PATCH");
  EXPECT_EQ(sent[3]["body"], "[1]");
  EXPECT_THAT(header_values(sent[3], "Content-Type"), ElementsAre("application/json"));
}

// A service that accepts the request and never answers is given up after the stall bound.
TEST_F(ServiceTest, StalledServiceIsAbandonedAfterTheStallBound) {
  mock.script({{"path", "/slow"}, {"stall", true}});
  // fetch_json is called directly so that the stall bound can be lowered to one second. No key is
  // needed, since the request consists of the URL alone.
  const Outcome answer = fetch_json({.url = mock.url() + "/slow"}, {.stall_seconds = 1});
  // Giving up on a silent service reads the same as a refused connection; there is no separate
  // timeout text.
  EXPECT_EQ(answer.error(), "error sending request for url (" + mock.url() + "/slow)");
}

}  // namespace
}  // namespace varno::testing

/*
 * Pins down the requests that commands send. For each table row a command goes through the
 * dispatcher to the mock service, and the one request recorded there is compared field by field
 * with the row. The other two tests look at the edges: sign-in and update commands that work with
 * no key stored, and bad arguments that must produce no request at all. GoogleTest builds a new
 * fixture for every test, so the recorded requests belong to that test alone.
 */
#include <optional>

#include "tests/unit/api/service_fixture.hpp"

namespace varno::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One command with its arguments and the request it must cause. The same command may fill several
// rows when its arguments change the request.
struct WireCase {
  const char* command;
  const char* args;  // JSON text
  const char* method;
  // Path and query as sent, still percent-encoded. An id given as "a%2F1" must appear unchanged:
  // decoding it would add a path segment, and encoding it again would give "a%252F1".
  const char* target;
  // A missing body differs from the JSON value null: update_article with "body":null must send the
  // four bytes "null" with a Content-Type.
  std::optional<const char*> body;  // exact bytes; nothing means no body and no Content-Type
  // False for the update check and the two device sign-in commands, which must go out without the
  // key.
  bool with_key = true;
};

// Prints the arguments too, because the command alone does not identify a row.
void PrintTo(const WireCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class WireFormat : public ServiceTest, public ::testing::WithParamInterface<WireCase> {};

// What leaves the machine for each command: method, path with query, the headers that
// matter and the body bytes.
TEST_P(WireFormat, SendsExactlyThisRequest) {
  const WireCase& c = GetParam();
  // The double space shows whether the key is trimmed or collapsed on its way to the header. It is
  // stored for every row, so rows without a key prove that it is held back, not merely absent.
  store_key("key with  inner spaces");
  const Outcome answer = call(c.command, Json::parse(c.args));
  ASSERT_TRUE(answer.ok()) << answer.error();

  const Json sent = requests();
  // Must hold before sent[0] is read; it also rules out retries and extra requests.
  ASSERT_EQ(sent.size(), 1u);
  const Json& r = sent[0];
  EXPECT_EQ(r["method"], c.method);
  EXPECT_EQ(r["target"], c.target);
  if (c.with_key)
    EXPECT_THAT(header_values(r, "Authorization"), ElementsAre("Bearer key with  inner spaces"));
  else
    EXPECT_THAT(header_values(r, "Authorization"), IsEmpty());
  // The header must be missing altogether, not just empty.
  EXPECT_THAT(header_values(r, "User-Agent"), IsEmpty());
  if (c.body) {
    // Compared as text, so key order and spacing count here, unlike in a comparison of parsed
    // JSON.
    EXPECT_EQ(r["body"], *c.body);
    EXPECT_THAT(header_values(r, "Content-Type"), ElementsAre("application/json"));
  } else {
    EXPECT_EQ(r["body"], "");
    EXPECT_THAT(header_values(r, "Content-Type"), IsEmpty());
  }
}

// Expected bodies have their keys in alphabetical order, whatever order the arguments came in. For
// list_articles, a missing or null status adds nothing to the query, while an empty one adds
// "&status=". Offsets are passed on unchecked, with -1 before -5 allowed, and the 64-bit extremes
// must keep every digit, which a detour through double would lose. Some commands reshape their
// arguments: publish_article sends its url as "publishedUrl" and adds a status. The update check's
// target contains the client's version, so that row changes with it.
INSTANTIATE_TEST_SUITE_P(
    Commands, WireFormat,
    ::testing::Values(
        WireCase{"list_websites", "{}", "GET", "/api/v1/websites", {}},
        WireCase{"create_website",
                 R"({"name":"Acme","url":"https://acme.example","competitors":[]})", "POST",
                 "/api/v1/websites",
                 R"({"competitors":[],"name":"Acme","url":"https://acme.example"})"},
        WireCase{"create_website", R"({"name":"Ä \"q\"","url":"u","competitors":["Zed","Alpha"]})",
                 "POST", "/api/v1/websites",
                 R"({"competitors":["Zed","Alpha"],"name":"Ä \"q\"","url":"u"})"},
        WireCase{"get_brand_context_from_api",
                 R"({"websiteId":"w1"})",
                 "GET",
                 "/api/v1/websites/w1/brand-context",
                 {}},
        WireCase{"get_account_info", "{}", "GET", "/api/v1/account", {}},
        WireCase{"list_articles",
                 R"({"websiteId":"w1"})",
                 "GET",
                 "/api/v1/websites/w1/articles?pageSize=20",
                 {}},
        WireCase{"list_articles",
                 R"({"websiteId":"w1","status":null})",
                 "GET",
                 "/api/v1/websites/w1/articles?pageSize=20",
                 {}},
        WireCase{"list_articles",
                 R"({"websiteId":"w1","status":""})",
                 "GET",
                 "/api/v1/websites/w1/articles?pageSize=20&status=",
                 {}},
        WireCase{"list_articles",
                 R"({"websiteId":"w1","status":"published"})",
                 "GET",
                 "/api/v1/websites/w1/articles?pageSize=20&status=published",
                 {}},
        WireCase{"get_article",
                 R"({"websiteId":"w1","articleId":"a%2F1"})",
                 "GET",
                 "/api/v1/websites/w1/articles/a%2F1",
                 {}},
        WireCase{"update_article", R"({"websiteId":"w1","articleId":"a1","body":null})", "PATCH",
                 "/api/v1/websites/w1/articles/a1", "null"},
        WireCase{"update_article",
                 R"({"websiteId":"w1","articleId":"a1","body":{"title":"T","content":"x"}})",
                 "PATCH", "/api/v1/websites/w1/articles/a1", R"({"content":"x","title":"T"})"},
        WireCase{"publish_article",
                 R"({"websiteId":"w1","articleId":"a1","url":"https://acme.example/a"})", "PATCH",
                 "/api/v1/websites/w1/articles/a1",
                 R"({"publishedUrl":"https://acme.example/a","status":"published"})"},
        WireCase{"list_comments",
                 R"({"websiteId":"w1","articleId":"a1"})",
                 "GET",
                 "/api/v1/websites/w1/articles/a1/comments",
                 {}},
        WireCase{"post_comment",
                 R"({"websiteId":"w1","articleId":"a1","selectedText":"s","startOffset":-1,
                     "endOffset":-5,"comment":"c"})",
                 "POST", "/api/v1/websites/w1/articles/a1/comments",
                 R"({"comment":"c","endOffset":-5,"selectedText":"s","startOffset":-1})"},
        WireCase{"post_comment",
                 R"({"websiteId":"w1","articleId":"a1","selectedText":"","comment":"",
                     "startOffset":-9223372036854775808,"endOffset":9223372036854775807})",
                 "POST", "/api/v1/websites/w1/articles/a1/comments",
                 R"({"comment":"","endOffset":9223372036854775807,"selectedText":"",)"
                 R"("startOffset":-9223372036854775808})"},
        WireCase{"resolve_comment", R"({"websiteId":"w1","articleId":"a1","commentId":"c1"})",
                 "PATCH", "/api/v1/websites/w1/articles/a1/comments",
                 R"({"commentId":"c1","resolved":true})"},
        WireCase{"get_visibility_score",
                 R"({"websiteId":"w1"})",
                 "GET",
                 "/api/v1/websites/w1/prompts/leaderboard?lastDays=30",
                 {}},
        WireCase{"get_opportunities",
                 R"({"websiteId":"w1"})",
                 "GET",
                 "/api/v1/websites/w1/opportunities",
                 {}},
        WireCase{"check_for_updates", "{}", "GET", "/api/desktop/latest?current=0.5.4", {}, false},
        WireCase{"create_device_code", "{}", "POST", "/api/auth/device", {}, false},
        WireCase{"poll_device_code",
                 R"({"code":"AB%2FCD-12"})",
                 "GET",
                 "/api/auth/device/poll?code=AB%2FCD-12",
                 {},
                 false}),
    [](const auto& info) {
      // Test names must be unique within the suite, and the index makes them so: the four
      // list_articles rows become list_articles_5 to list_articles_8.
      return info.param.command + std::string("_") + std::to_string(info.index);
    });

// Unauthenticated requests work before any settings file exists.
TEST_F(ServiceTest, SignInAndUpdateCheckNeedNoSettingsFile) {
  // No store_key call comes first, so the home has no stored key at this point.
  const Outcome code = call("create_device_code");
  ASSERT_TRUE(code.ok()) << code.error();
  const std::string device_code = code.value()["code"];
  Json status;
  // Only the last status is kept and checked, so the mock must approve the code by the third poll;
  // earlier polls just have to succeed.
  for (int i = 0; i < 3; ++i) {
    const Outcome poll = call("poll_device_code", {{"code", device_code}});
    ASSERT_TRUE(poll.ok()) << poll.error();
    status = poll.value();
  }
  EXPECT_EQ(status["status"], "approved");
  EXPECT_TRUE(call("check_for_updates").ok());
}

// A bad argument is refused by the command bridge before anything is sent.
TEST_F(ServiceTest, RejectedArgumentsSendNothing) {
  // With a key in place, a missing key cannot be the reason a command fails.
  store_key("k");
  // In order: a required list left out, a string where a list is needed, a fractional offset, and
  // a number where a string is needed.
  const char* bad[][2] = {
      {"create_website", R"({"name":"A","url":"u"})"},
      {"create_website", R"({"name":"A","url":"u","competitors":"B"})"},
      {"post_comment", R"({"websiteId":"w1","articleId":"a1","selectedText":"s",
                           "startOffset":3.5,"endOffset":4,"comment":"c"})"},
      {"poll_device_code", R"({"code":7})"},
  };
  for (const auto& [command, args] : bad) EXPECT_FALSE(call(command, Json::parse(args)).ok());
  // Checked once after the loop, so it covers all four calls.
  EXPECT_THAT(requests(), IsEmpty());
}

}  // namespace
}  // namespace varno::testing

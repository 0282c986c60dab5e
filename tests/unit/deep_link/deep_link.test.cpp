#include "host/deep_link.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/unit/deep_link/intake_fixture.hpp"

namespace varno {
namespace {

using testing::IntakeFixture;

struct LinkCase {
  std::string input;
  // The payload parse_deep_link answers for `input` (its "url" is `input`); null: dropped.
  Json payload;
  // The "url" a drain answers after the platform's intake, which queues the serialised form.
  std::string serialised;
};

Json payload(const std::string& action, const Json& params, const std::string& url) {
  return {{"action", action}, {"params", params}, {"url", url}};
}

// Params of a link without query pairs: an empty object, since a default-constructed Json is null
// and would not compare equal to it.
const Json kNone = Json::object();

std::vector<LinkCase> link_cases() {
  // A repeated name keeps its last value, so websiteId is w2; both %20 and + in the query become a
  // blank.
  const std::string example =
      "varno://generate-article?query=best%20crm+tools&websiteId=w1&websiteId=w2";
  // User info, port, path and fragment may be present but leave no mark on action or params. The
  // scheme matches in either case and is serialised in lower case, while the host keeps its case.
  // In the last accepted row port 0080 becomes 80 and /a/./b/../c shrinks to /a/c. In k=%FF%C3%28
  // the bytes FF and C3 are replaced one by one, and %28 stays as the parenthesis.
  return {
      {example,
       payload("generate-article", {{"query", "best crm tools"}, {"websiteId", "w2"}}, example),
       example},
      // No "//" means no host at all; "///" an empty one.
      {"varno:generate-article?query=x", nullptr, ""},
      {"varno:///generate-article", nullptr, ""},
      {"varno://", nullptr, ""},
      {"http://generate-article?query=x", nullptr, ""},
      {"varnox://generate-article?query=x", nullptr, ""},
      {"generate-article?query=x", nullptr, ""},
      {"VARNO://generate-article?query=x",
       payload("generate-article", {{"query", "x"}}, "VARNO://generate-article?query=x"),
       "varno://generate-article?query=x"},
      {"varno://Generate-Article", payload("Generate-Article", kNone, "varno://Generate-Article"),
       "varno://Generate-Article"},
      {"varno://generate-article:99/extra/path#top",
       payload("generate-article", kNone, "varno://generate-article:99/extra/path#top"),
       "varno://generate-article:99/extra/path#top"},
      {"varno://generate-article?flag",
       payload("generate-article", {{"flag", ""}}, "varno://generate-article?flag"),
       "varno://generate-article?flag"},
      {"varno://generate-article?", payload("generate-article", kNone, "varno://generate-article?"),
       "varno://generate-article?"},
      {"varno://generate-article?a=1&&b=2",
       payload("generate-article", {{"a", "1"}, {"b", "2"}}, "varno://generate-article?a=1&&b=2"),
       "varno://generate-article?a=1&&b=2"},
      {"varno://g?q=a%2Bb+c", payload("g", {{"q", "a+b c"}}, "varno://g?q=a%2Bb+c"),
       "varno://g?q=a%2Bb+c"},
      {"varno://g?=x&a==b&%zz=%",
       payload("g", {{"", "x"}, {"a", "=b"}, {"%zz", "%"}}, "varno://g?=x&a==b&%zz=%"),
       "varno://g?=x&a==b&%zz=%"},
      // Percent-escapes in the host are kept as they are; in the query they are decoded.
      {"varno://gen%2Darticle?k=%C3%BC",
       payload("gen%2Darticle", {{"k", "\u00fc"}}, "varno://gen%2Darticle?k=%C3%BC"),
       "varno://gen%2Darticle?k=%C3%BC"},
      {"varno://g?k=%FF%C3%28", payload("g", {{"k", "\ufffd\ufffd("}}, "varno://g?k=%FF%C3%28"),
       "varno://g?k=%FF%C3%28"},
      // Raw non-ASCII and even invalid UTF-8 in the input are percent-encoded.
      {"varno://\u00e9t\u00e9?k=\xff",
       payload("%C3%A9t%C3%A9", {{"k", "\ufffd"}}, "varno://\u00e9t\u00e9?k=\xff"),
       "varno://%C3%A9t%C3%A9?k=%EF%BF%BD"},
      // Surrounding blanks and controls go, tabs and newlines anywhere.
      {" \x01varno://g\t?a=\n1 \x1f", payload("g", {{"a", "1"}}, " \x01varno://g\t?a=\n1 \x1f"),
       "varno://g?a=1"},
      {"varno://u:p@g", payload("g", kNone, "varno://u:p@g"), "varno://u:p@g"},
      {"varno://[::1]:8080/", payload("[::1]", kNone, "varno://[::1]:8080/"),
       "varno://[::1]:8080/"},
      {"varno://g:0080/a/./b/../c?x#y", payload("g", {{"x", ""}}, "varno://g:0080/a/./b/../c?x#y"),
       "varno://g:80/a/c?x#y"},
      // A host with a forbidden code point, a bad port or a lone "@" fails the whole URL.
      {"varno://a b", nullptr, ""},
      {"varno://a|b", nullptr, ""},
      {"varno://g:65536", nullptr, ""},
      {"varno://g:8a", nullptr, ""},
      {"varno://u@", nullptr, ""},
      {"varno://[::1", nullptr, ""},
      {"varno://:80", nullptr, ""},
  };
}

TEST(DeepLink, ParsesTheEdgeCases) {
  for (const auto& c : link_cases()) {
    // Written through json_text because some inputs hold control characters or invalid UTF-8,
    // which it escapes or replaces.
    SCOPED_TRACE(json_text(c.input));
    auto link = parse_deep_link(c.input);
    ASSERT_EQ(link.has_value(), !c.payload.is_null());
    if (link) {
      EXPECT_EQ(deep_link_json(*link), c.payload);
    }
  }
}

TEST(DeepLink, PlatformIntakeQueuesTheSerialisedForm) {
  for (const auto& c : link_cases()) {
    SCOPED_TRACE(json_text(c.input));
    // A fresh fixture for each row, so the drained links and the recorded calls belong to this
    // input alone.
    IntakeFixture f;
    intake_links(f.host, {c.input});
    Json drained = take_pending_deep_links(f.links);
    if (c.payload.is_null()) {
      EXPECT_EQ(drained, Json::array());
      EXPECT_TRUE(f.shell.calls.empty());
      continue;
    }
    // Action and params must survive the second parse of the stored text; the url alone may
    // differ. For the raw \xff input the queue holds k=%EF%BF%BD, which decodes to the same U+FFFD
    // as in the payload.
    Json expected = c.payload;
    expected["url"] = c.serialised;
    EXPECT_EQ(drained, Json::array({expected}));
  }
}

TEST(DeepLink, PayloadIsWrittenInKeyOrder) {
  auto link = parse_deep_link("varno://g?z=1&b=2&a=3");
  ASSERT_TRUE(link);
  EXPECT_EQ(json_text(deep_link_json(*link)),
            R"({"action":"g","params":{"a":"3","b":"2","z":"1"},"url":"varno://g?z=1&b=2&a=3"})");
}

TEST(DeepLinkQueue, SignalsAndRaisesAfterStoringEachAcceptedLink) {
  IntakeFixture f;
  queue_deep_link(f.host, "varno://a?x=1");
  queue_deep_link(f.host, "varno:nohost");
  queue_deep_link(f.host, "VARNO://a?x=1");
  // Two accepted links give two calls each; the one without a host leaves neither a call nor a
  // queue entry.
  EXPECT_EQ(f.shell.calls, (std::vector<std::string>{"emit deep-link-signal null", "raise",
                                                     "emit deep-link-signal null", "raise"}));
  // queue_deep_link keeps the string as given; only the platform's intake serialises.
  EXPECT_EQ(f.links.urls, (std::vector<std::string>{"varno://a?x=1", "VARNO://a?x=1"}));
}

TEST(DeepLinkQueue, DrainAnswersEveryLinkInOrderOnceAndDuplicatesStay) {
  IntakeFixture f;
  EXPECT_EQ(take_pending_deep_links(f.links), Json::array());
  intake_links(f.host,
               {"varno://first", "not a url", "https://x/", "varno://second?n=2", "varno://first"});
  Json first = payload("first", kNone, "varno://first");
  EXPECT_EQ(take_pending_deep_links(f.links),
            Json::array({first, payload("second", {{"n", "2"}}, "varno://second?n=2"), first}));
  EXPECT_EQ(take_pending_deep_links(f.links), Json::array());
  // Three of the five inputs were accepted, at two calls each; draining makes no calls of its own.
  EXPECT_EQ(f.shell.calls.size(), 6u);
}

TEST(DeepLinkQueue, DrainDropsAStoredStringThatNoLongerParses) {
  IntakeFixture f;
  // Written straight into the queue, past the check made at intake, so that the drain meets a
  // string it cannot parse. That string is removed with the others rather than kept for a later
  // drain.
  f.links.urls = {"varno://a", "varno:broken", "varno://b"};
  EXPECT_EQ(take_pending_deep_links(f.links),
            Json::array({payload("a", kNone, "varno://a"), payload("b", kNone, "varno://b")}));
  EXPECT_TRUE(f.links.urls.empty());
}

TEST(DeepLinkQueue, AHolderThatFailsPoisonsTheQueue) {
  IntakeFixture f;
  queue_deep_link(f.host, "varno://kept");
  // The callback's change is not rolled back: the exception reaches the caller, the half-done
  // entry stays in the list and the queue is marked poisoned.
  EXPECT_THROW(with_pending_links(f.links,
                                  [](auto& urls) {
                                    urls.push_back("varno://half-done");
                                    throw std::runtime_error("holder failed");
                                  }),
               std::runtime_error);
  EXPECT_TRUE(f.links.poisoned);
  // Forgets the calls made for the kept link, so the next check sees just those that follow the
  // failure.
  f.shell.calls.clear();

  // Intake skips storing but still signals and raises; draining answers [] and leaves
  // the queue alone.
  queue_deep_link(f.host, "varno://after");
  EXPECT_EQ(f.shell.calls, (std::vector<std::string>{"emit deep-link-signal null", "raise"}));
  EXPECT_EQ(take_pending_deep_links(f.links), Json::array());
  EXPECT_EQ(f.links.urls, (std::vector<std::string>{"varno://kept", "varno://half-done"}));
  bool ran = false;
  // On a poisoned queue the callback is not run, and the false result is how the caller learns it.
  EXPECT_FALSE(with_pending_links(f.links, [&ran](auto&) { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace varno

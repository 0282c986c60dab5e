// Hostile answers against the bounds of what one answer may become: the body of a list (or
// the account) is bounded at 16 MiB, any other at the client's default, and every answer at
// kMaxJsonValues values, through the real commands.
#include <string>

#include "api/api_request.hpp"
#include "tests/unit/api/service_fixture.hpp"
#include "tests/unit/support/json_lists.hpp"
#include "tests/unit/support/volume.hpp"

namespace varno::testing {
namespace {

// One command run against one generated body. The expected outcome is either that body returned
// unchanged or an exact error text.
struct AnswerCase {
  const char* name;
  const char* command;
  Json args;
  const char* path;       // what the command asks for, under the origin
  std::string (*body)();  // built when the case runs: megabytes each
  const char* error;      // ORIGIN stands for the mock's origin; empty: the body is the answer
};

// gtest finds this through the parameter's namespace and uses it in messages, so it must stay
// beside AnswerCase. Without it the struct would be printed as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswerBounds : public ServiceTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerBounds, AnswerTheBodyOrTheBoundsError) {
  VARNO_VOLUME_CASE();
  const AnswerCase& c = GetParam();
  store_key("key");
  const std::string body = c.body();
  const std::string path(c.path);
  // The mock is scripted by path alone, so "/api/v1/websites/w1/articles?pageSize=20" is cut at
  // the question mark. Without one, find gives npos and substr keeps the whole path.
  mock.script({{"path", path.substr(0, path.find('?'))}, {"body", body}});
  const Outcome answer = call(c.command, c.args);
  std::string error = c.error;
  if (error.empty()) {
    ASSERT_TRUE(answer.ok()) << answer.error();
    // Compared as a flag: a failure must not print megabytes.
    EXPECT_TRUE(json_text(answer.value()) == body);
  } else {
    // The mock's address is known only at run time, so the six letters of ORIGIN are swapped for
    // it here.
    if (const auto at = error.find("ORIGIN"); at != std::string::npos)
      error.replace(at, 6, mock.url());
    // An unexpected success is replaced by a short text, which keeps the large body out of the
    // failure message and avoids asking a good answer for its error.
    EXPECT_EQ(answer.ok() ? std::string("an answer") : answer.error(), error);
  }
  // Exactly one request also shows that an answer refused for its size is not asked for again.
  ASSERT_EQ(requests().size(), 1u);
  // The query is part of this comparison, though it was cut off for the mock's rule.
  EXPECT_EQ(requests()[0]["target"], path);
}

// The bound is inclusive: a body of exactly kListBodyBytes is accepted, and one byte more is
// refused.
std::string at_list_bound() { return json_string_of_size(kListBodyBytes); }
std::string past_list_bound() { return json_string_of_size(kListBodyBytes + 1); }
// The list itself counts as a value, so kMaxJsonValues - 1 zeros reach the cap exactly and one
// more zero passes it.
std::string zeros_at_value_cap() { return json_list(kMaxJsonValues - 1, "0"); }
std::string zeros_past_value_cap() { return json_list(kMaxJsonValues, "0"); }
std::string objects_past_value_cap() { return json_list(kMaxJsonValues, "{}"); }
// Three times the cap, yet the expected error is the decoding one. The body must therefore still
// fit the client's default byte bound, or the size error would come first.
std::string objects_far_past_value_cap() { return json_list(3 * kMaxJsonValues, "{}"); }

const Json kNoArgs = Json::object();
const Json kWebsite = {{"websiteId", "w1"}};
// The ids end up in the request path: w1 and a1 give /api/v1/websites/w1/articles/a1.
const Json kArticle = {{"websiteId", "w1"}, {"articleId", "a1"}};

// The list commands and the account run in pairs, at the bound and one byte past it. get_article
// and get_brand_context_from_api get the longer body and must return it, which fails if the list
// bound is ever applied to them. The two limits show in the error: too many bytes names the URL,
// too many values is a decoding error.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerBounds,
    ::testing::Values(
        AnswerCase{"WebsitesAtTheListBound", "list_websites", kNoArgs, "/api/v1/websites",
                   at_list_bound, ""},
        AnswerCase{"WebsitesPastTheListBound", "list_websites", kNoArgs, "/api/v1/websites",
                   past_list_bound, "response body too large for url (ORIGIN/api/v1/websites)"},
        AnswerCase{"OpportunitiesAtTheListBound", "get_opportunities", kWebsite,
                   "/api/v1/websites/w1/opportunities", at_list_bound, ""},
        AnswerCase{"OpportunitiesPastTheListBound", "get_opportunities", kWebsite,
                   "/api/v1/websites/w1/opportunities", past_list_bound,
                   "response body too large for url (ORIGIN/api/v1/websites/w1/opportunities)"},
        AnswerCase{"ArticlesAtTheListBound", "list_articles", kWebsite,
                   "/api/v1/websites/w1/articles?pageSize=20", at_list_bound, ""},
        AnswerCase{"ArticlesPastTheListBound", "list_articles", kWebsite,
                   "/api/v1/websites/w1/articles?pageSize=20", past_list_bound,
                   "response body too large for url "
                   "(ORIGIN/api/v1/websites/w1/articles?pageSize=20)"},
        AnswerCase{"CommentsAtTheListBound", "list_comments", kArticle,
                   "/api/v1/websites/w1/articles/a1/comments", at_list_bound, ""},
        AnswerCase{"CommentsPastTheListBound", "list_comments", kArticle,
                   "/api/v1/websites/w1/articles/a1/comments", past_list_bound,
                   "response body too large for url "
                   "(ORIGIN/api/v1/websites/w1/articles/a1/comments)"},
        AnswerCase{"AccountAtTheListBound", "get_account_info", kNoArgs, "/api/v1/account",
                   at_list_bound, ""},
        AnswerCase{"AccountPastTheListBound", "get_account_info", kNoArgs, "/api/v1/account",
                   past_list_bound, "response body too large for url (ORIGIN/api/v1/account)"},
        // Any other answer keeps the client's default bound.
        AnswerCase{"ArticlePastTheListBound", "get_article", kArticle,
                   "/api/v1/websites/w1/articles/a1", past_list_bound, ""},
        AnswerCase{"BrandContextPastTheListBound", "get_brand_context_from_api", kWebsite,
                   "/api/v1/websites/w1/brand-context", past_list_bound, ""},
        // The value cap holds within either bound.
        AnswerCase{"WebsitesOfZerosAtTheValueCap", "list_websites", kNoArgs, "/api/v1/websites",
                   zeros_at_value_cap, ""},
        AnswerCase{"WebsitesOfZerosPastTheValueCap", "list_websites", kNoArgs, "/api/v1/websites",
                   zeros_past_value_cap, "error decoding response body"},
        AnswerCase{"WebsitesOfEmptyObjectsPastTheValueCap", "list_websites", kNoArgs,
                   "/api/v1/websites", objects_past_value_cap, "error decoding response body"},
        AnswerCase{"ArticleOfEmptyObjectsFarPastTheValueCap", "get_article", kArticle,
                   "/api/v1/websites/w1/articles/a1", objects_far_past_value_cap,
                   "error decoding response body"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varno::testing

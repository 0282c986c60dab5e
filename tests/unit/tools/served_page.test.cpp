/*
 * Checks the helpers behind the served page: placing the bridge script in the HTML, building its
 * element and file, matching the Host value, reading query parameters, and making and comparing
 * tokens. The last test drives scripted dialogs, where fed answers and opened dialogs are paired
 * in order, whichever comes first.
 */
#include "tools/varno-bridge/served_page.hpp"

#include <gtest/gtest.h>

#include <set>

#include "tools/varno-bridge/scripted_dialogs.hpp"

namespace varno {
namespace {

TEST(ServedPage, PutsTheBridgeRightAfterTheOpeningHeadTag) {
  // The tag is matched in either case and with attributes, but <header> must not pass for <head>.
  // Without a head the text goes after the doctype, and without a doctype to the very start.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<!DOCTYPE html><html><head><script src=app.js></script></head>",
       "<!DOCTYPE html><html><head>[B]<script src=app.js></script></head>"},
      {"<HTML><HEAD lang=\"en\"><title>x</title>", "<HTML><HEAD lang=\"en\">[B]<title>x</title>"},
      {"<html><header></header><head>", "<html><header></header><head>[B]"},
      {"<!doctype html><script src=app.js></script>",
       "<!doctype html>[B]<script src=app.js></script>"},
      {"<p>no head</p>", "[B]<p>no head</p>"},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(insert_at_head_start(html, "[B]"), expected);
}

TEST(ServedPage, ScriptSettingsCannotCloseTheScriptElement) {
  // The origin tries to end both the attribute and the element. Its "&amp;" must come out as
  // "&amp;amp;", so that a browser decodes the attribute back to exactly the given text.
  std::string element = bridge_script_element("abc", "https://x\"></script><script>alert(1)//&amp;");
  EXPECT_EQ(element.find("</script><script>alert"), std::string::npos);
  // "</script>" is 9 characters long, so the last closing tag must be the element's own end.
  EXPECT_EQ(element.rfind("</script>"), element.size() - 9);
  // Searching from 1 skips the element's own opening tag at 0.
  EXPECT_EQ(element.find("<script", 1), std::string::npos);
  EXPECT_NE(element.find(" data-service-origin=\"https://x&quot;&gt;&lt;/script&gt;&lt;script&gt;"
                         "alert(1)//&amp;amp;\"></script>"),
            std::string::npos);
  EXPECT_NE(element.find(" data-token=\"abc\""), std::string::npos);
  // The element loads the file, a file of the page's origin, which carries the scripts.
  EXPECT_EQ(element.find("<script src=\"/__varno/bridge.js\""), 0u);
  std::string file = bridge_script_file();
  EXPECT_NE(file.find("window.__VARNO_TRANSPORT__"), std::string::npos);
  // Not implied by the check before it: __VARNO_TRANSPORT__ has a single underscore after VARNO.
  EXPECT_NE(file.find("window.__VARNO__"), std::string::npos);
}

TEST(ServedPage, AcceptsOnlyItsOwnHostNames) {
  EXPECT_TRUE(is_own_host("127.0.0.1:8123", 8123));
  EXPECT_TRUE(is_own_host("localhost:8123", 8123));
  for (std::string_view host :
       {"127.0.0.1:8124", "127.0.0.1", "evil.example:8123", "127.0.0.1:8123.evil.example", ""})
    EXPECT_FALSE(is_own_host(host, 8123)) << host;
}

TEST(ServedPage, FindsQueryParametersByExactName) {
  EXPECT_EQ(query_param("/b?token=abc&x=1", "token"), "abc");
  EXPECT_EQ(query_param("/b?x=1&token=abc", "token"), "abc");
  // A parameter without a value is present and empty, which differs from the nullopt of an absent
  // one.
  EXPECT_EQ(query_param("/b?token", "token"), "");
  EXPECT_EQ(query_param("/b?xtoken=abc", "token"), std::nullopt);
  EXPECT_EQ(query_param("/b", "token"), std::nullopt);
}

TEST(ServedPage, TokensAreFreshAndSecretsCompareExactly) {
  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) tokens.insert(random_token());
  // The set drops duplicates, so 20 entries mean that no token came twice.
  EXPECT_EQ(tokens.size(), 20u);
  EXPECT_EQ(tokens.begin()->size(), 32u);
  EXPECT_TRUE(same_secret("abc", "abc"));
  EXPECT_FALSE(same_secret("abc", "abd"));
  // A matching prefix is not enough; the lengths must agree as well.
  EXPECT_FALSE(same_secret("abc", "abcd"));
  EXPECT_FALSE(same_secret("abc", ""));
}

TEST(ScriptedDialogs, EachDialogTakesTheNextAnswerWhetherFedBeforeOrAfter) {
  std::vector<Json> announced;
  ScriptedDialogs dialogs([&](const Json& m) { announced.push_back(m); });
  std::vector<Json> answers;
  // Answers are read right after the calls with no waiting, so the dialogs must reply before open,
  // save or answer returns.
  auto keep = [&](const Outcome& o) { answers.push_back(o.value()); };

  // Two answers are queued before any dialog: open takes "/first" and save takes null, the
  // cancelled answer. The third dialog finds the queue empty and is answered by the later array.
  ASSERT_TRUE(dialogs.answer("/first").ok());
  ASSERT_TRUE(dialogs.answer(nullptr).ok());
  dialogs.open({{"directory", true}}, keep);
  dialogs.save(Json::object(), keep);
  dialogs.open(Json::object(), keep);  // waits: nothing fed yet
  EXPECT_EQ(answers, (std::vector<Json>{"/first", nullptr}));
  ASSERT_TRUE(dialogs.answer(Json::array({"/a", "/b"})).ok());
  EXPECT_EQ(answers, (std::vector<Json>{"/first", nullptr, Json::array({"/a", "/b"})}));

  // Neither a number nor a list holding one is accepted as an answer.
  EXPECT_FALSE(dialogs.answer(5).ok());
  EXPECT_FALSE(dialogs.answer(Json::array({"/a", 1})).ok());
  // One announcement per dialog, including the two whose answers were already queued.
  ASSERT_EQ(announced.size(), 3u);
  EXPECT_EQ(announced[0], (Json{{"dialog", "open"}, {"options", {{"directory", true}}}}));
}

}  // namespace
}  // namespace varno

/*
 * Renders Markdown to HTML and judges the resulting text. One test walks a table of small inputs
 * and looks for fragments that must or must not appear, a second feeds in megabyte inputs and
 * checks only encoding and size, and a third pins the complete answer of the command form. The
 * data-sourcepos values in the expectations are line:column ranges counted from 1 with the end
 * included, so editing a case's Markdown usually shifts them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unicode_text.hpp"
#include "text/markdown_html.hpp"

namespace varno {
namespace {

// Fragments are compared instead of whole documents, so a case fails only on the construct it is
// about. An empty list checks nothing.
struct Case {
  // Printed with a failure, because the cases share one test.
  const char* name;
  std::string markdown;
  std::vector<std::string> present;  // each must stand in the HTML
  std::vector<std::string> absent;   // none may
};

// Positions follow from the input: the ordered list ends with "4. b", four columns wide, hence
// 1:1-2:4, and the indented code starts at column 5, after its four spaces. Absent fragments such
// as "<ul" stay unclosed so that they match the tag with or without attributes. In the last case
// \xC3 opens a two-byte sequence that the space does not continue, so that byte alone is replaced
// and the space survives.
const std::vector<Case> kCases = {
    {"ordered list stays ordered, with its start",
     "3. a\n4. b\n",
     {"<ol start=\"3\" data-sourcepos=\"1:1-2:4\">", "<li data-sourcepos=\"2:1-2:4\">b</li>"},
     {"<ul"}},
    {"nested list nests",
     "- a\n  - b\n",
     {"<li data-sourcepos=\"1:1-2:5\">a\n<ul data-sourcepos=\"2:3-2:5\">\n"
      "<li data-sourcepos=\"2:3-2:5\">b</li>\n</ul>\n</li>"},
     {}},
    {"fenced code keeps every line, blank lines and markup as written",
     "```py\n  x = 1\n\n*y* # [z] > |\n```\n",
     {"<code class=\"language-py\">  x = 1\n\n*y* # [z] &gt; |\n</code>"},
     {"<em>", "<p data"}},
    {"indented code keeps its inner indentation",
     "    if a != b:\n        pass\n",
     {"<pre data-sourcepos=\"1:5-2:12\"><code>if a != b:\n    pass\n</code></pre>"},
     {}},
    {"table with an aligned column",
     "| a | b |\n|---|:-:|\n| 1 | 2 |\n",
     {"<th data-sourcepos=\"1:2-1:4\">a</th>", "<th align=\"center\" data-sourcepos=\"1:6-1:8\">b</th>",
      "<td align=\"center\" data-sourcepos=\"3:6-3:8\">2</td>"},
     {"style="}},
    {"strikethrough and autolink",
     "~~old~~ www.example.com",
     {"<del>old</del>", "<a href=\"http://www.example.com\">www.example.com</a>"},
     {}},
    {"headings to six levels, a seventh # is text",
     "# one\n###### six\n####### seven\n",
     {"<h1 data-sourcepos=\"1:1-1:5\">one</h1>", "<h6 data-sourcepos=\"2:1-2:10\">six</h6>",
      "<p data-sourcepos=\"3:1-3:13\">####### seven</p>"},
     {"<h7"}},
    {"raw HTML blocks and inline tags are never rendered",
     "<script>alert(1)</script>\n\na <img src=x onerror=alert(1)> <b>b</b>\n",
     {"<!-- raw HTML omitted -->"},
     {"<script", "<img", "onerror", "<b>"}},
    {"unsafe link schemes get an empty target",
     "[j](javascript:alert(1)) [v](vbscript:x) [d](data:text/html,x) [f](file:///etc/passwd)",
     {"<a href=\"\">j</a>", "<a href=\"\">v</a>", "<a href=\"\">d</a>", "<a href=\"\">f</a>"},
     {"javascript:", "vbscript:", "data:", "file:"}},
    {"a quotation mark cannot close a target early",
     "[x](https://a.example/\"onmouseover=\"b)",
     {"href=\"https://a.example/%22onmouseover=%22b\""},
     {"\"onmouseover"}},
    {"images keep their alt text for the page",
     "![a chart](https://e.example/c.png)",
     {"alt=\"a chart\""},
     {}},
    {"ill-formed UTF-8 becomes replacement characters",
     "caf\xC3 \xFF",
     {"caf\xEF\xBF\xBD \xEF\xBF\xBD"},
     {}},
};

TEST(MarkdownHtml, RendersEachConstruct) {
  for (const Case& c : kCases) {
    const std::string html = markdown_to_html(c.markdown);
    // EXPECT keeps the loop going, so one run reports each missing fragment along with the HTML it
    // was sought in.
    for (const std::string& part : c.present)
      EXPECT_NE(html.find(part), std::string::npos) << c.name << ": no " << part << " in\n" << html;
    for (const std::string& part : c.absent)
      EXPECT_EQ(html.find(part), std::string::npos) << c.name << ": " << part << " in\n" << html;
  }
}

// Inputs made to be slow or deep, a megabyte each: rendered whole into well-formed text. Their
// time is a benchmark's figure, not asserted here.
TEST(MarkdownHtml, RendersAMegabyteOfHostileInput) {
  const std::size_t size = 1 << 20;
  // Repeats whole pieces without passing `size`: "1. " fits 349525 times and gives 1048575 bytes.
  // The piece must not be empty, or the loop would never end.
  auto repeat = [&](const std::string& piece) {
    std::string out;
    while (out.size() + piece.size() <= size) out += piece;
    return out;
  };
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"unclosed brackets", repeat("[")},
      {"emphasis openers", repeat("*a _b ")},
      {"nested quotes", repeat(">")},
      {"nested lists", repeat("1. ")},
      {"table rows", "| a | b |\n|---|---|\n" + repeat("| x | y |\n")},
      {"backtick runs", repeat("`` ` ")},
  };
  for (const auto& [name, markdown] : inputs) {
    const std::string html = markdown_to_html(markdown);
    EXPECT_TRUE(is_valid_utf8(html)) << name;
    // Half the input is a loose floor, as markup characters may vanish in rendering; it catches
    // output that was cut short or dropped.
    EXPECT_GT(html.size(), markdown.size() / 2) << name;
  }
}

TEST(MarkdownHtml, TheCommandAnswersTheHtmlText) {
  Outcome outcome = render_markdown("# T\n\n| a |\n|---|\n| <b>x</b> |\n");
  ASSERT_TRUE(outcome.ok());
  // The full text is compared, so tag order and line breaks count too. The body row "| <b>x</b> |"
  // is 12 columns wide, hence 5:1-5:12; each of its two tags turns into a comment while the x
  // between them stays.
  EXPECT_EQ(outcome.value(),
            "<h1 data-sourcepos=\"1:1-1:3\">T</h1>\n<table data-sourcepos=\"3:1-5:12\">\n<thead>\n"
            "<tr data-sourcepos=\"3:1-3:5\">\n<th data-sourcepos=\"3:2-3:4\">a</th>\n</tr>\n</thead>\n"
            "<tbody>\n<tr data-sourcepos=\"5:1-5:12\">\n<td data-sourcepos=\"5:2-5:11\"><!-- raw HTML "
            "omitted -->x<!-- raw HTML omitted --></td>\n</tr>\n</tbody>\n</table>\n");
}

}  // namespace
}  // namespace varno

// Runs a few thousand generated strings through the host's URL parser and deep-link
// intake and through Node's URL and URLSearchParams, and requires the same answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>

#include "core/url/form_urlencoded.hpp"
#include "core/url/url.hpp"
#include "host/deep_link.hpp"
#include "tests/unit/deep_link/intake_fixture.hpp"
#include "tests/unit/support/process_runner.hpp"

namespace varno {
namespace {

using Pieces = std::vector<std::string>;

// One part of a generated link: mostly a usual form, sometimes an odd one.
struct Slot {
  Pieces usual;
  Pieces odd;
};

// clang-format off
const std::vector<Slot> kSlots = {
    {{""}, {" ", "\t", "\x01", "\n ", "\x1f"}},
    {{"varno", "VARNO", "Varno"},
     {"vARnO", "varnox", "x", "va+r.n-o", "http", "file", "1varno", "", "var no",
      "v\xc3\xa4rno", "varno\t", "va\nrno"}},
    {{":"}, {"", "\xef\xbc\x9a", "::"}},
    {{"//"}, {"", "/", "///", "\\\\", "/\t/", "////"}},
    {{""}, {"u@", "u:p@", ":@", "@", "a@b@", "u:p:q@", "\xc3\xbc@", "%zz@", "u p@", "a:b@c:d@",
            "[:]@", "u%40:p@"}},
    {{"generate-article", "Generate-Article", "rewrite-page", "h"},
     {"", "a%2Fb", "a%zz", "a%", "\xc3\xbc", "\xe6\x97\xa5\xe6\x9c\xac", "[::1]",
      "[1:2:3:4:5:6:7:8]", "[::1.2.3.4]", "[1::2:0:0:0]", "[0:0:1:0:0:0:0:1]", "[::", "[g::]",
      "[1:2:3:4:5:6:7:8:9]", "[::1.2.3]", "[::01.2.3.4]", "[::256.1.1.1]", "[FFFF::]", "a b",
      "a<b", "a>b", "a^b", "a|b", "a{b}", "a\x7f", "a\001b", std::string("a\0b", 3), "a.b",
      "a!$&'()*+,;=b", "a\"b", "a`b", "%41", "a[b", "a]b", "a\\b", "a@b", "\xef\xbf\xbd",
      "\xf0\x9f\x98\x80"}},
    {{""}, {":", ":0", ":80", ":0080", ":65535", ":65536", ":99999999999999999999", ":8a", ":-1",
            ": 80", "::", ":\xd9\xa1"}},
    {{"", "/"}, {"/a/b", "/./..", "/..", "/%2e%2E/x", "/a b", "/a^b{c}", "/\xc3\xbc", "//x",
                 "/a\\b", "/a/.%2E", "/.", "/a/./b/", "/%zz%", "/a`b<c>\"d'"}},
    {{"", "?query=best%20crm+tools&websiteId=w1", "?a=1&a=2", "?flag"},
     {"?", "?a=1&&b=2", "?q=a%2Bb+c", "?=x", "?%zz=%", "?%FF%FE=%C3%28", "?a==b", "?a=b=c",
      "?\xc3\xbc=\xc3\x9f", "?a b=c d", "?&&&", "?a=%E2%82", "?x=%F0%9F%98%80", "?a+b=+",
      "?k=%ED%A0%80", "?k=%C0%AF", "?a='\"<>`{}"}},
    {{""}, {"#", "#top", "#a b", "#a#b", "#\xc3\xbc", "#`", "#?x=1"}},
    {{""}, {" ", "\x1f", "\t\n", "\x7f"}},
};
// Single code points thrown in at random places.
const Pieces kNoise = {"\t", "\n", "\r", " ", "\x01", std::string(1, '\0'), "#", "?", "/",
                       ":", "@", "[", "]", "%", "%2", "+", "&", "=", "\xc3\xbc", "\x7f",
                       "\xef\xbf\xbd", "\xf0\x9f\x98\x80", "\\", "^", "|", "<", "{", ".",
                       "%C3", "%80", "%e2%82", "%F0%9F", "%ED%9F%BF", "%F4%90%80%80", "%2e"};
// clang-format on

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  std::string link() {
    std::string s;
    for (const auto& slot : kSlots) s += pick(below(5) == 0 ? slot.odd : slot.usual);
    for (std::uint32_t n = below(6); n > 2; --n) {
      // Insert at a code point boundary so the text stays valid UTF-8.
      std::size_t at = below(static_cast<std::uint32_t>(s.size() + 1));
      while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
      s.insert(at, pick(kNoise));
    }
    return s;
  }

 private:
  // Plain modulo keeps the corpus the same with every standard library.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
  const std::string& pick(const Pieces& pieces) {
    return pieces[below(static_cast<std::uint32_t>(pieces.size()))];
  }
  std::mt19937 random_;
};

std::vector<std::string> corpus(std::size_t size) {
  Generator generator(20240611);
  std::vector<std::string> links;
  for (std::size_t i = 0; i < size; ++i) links.push_back(generator.link());
  return links;
}

Json node_answers(const std::vector<std::string>& links) {
  auto result = testing::run_process({"node", VARNO_URL_ORACLE_JS}, Json(links).dump());
  if (result.exit_code != 0) throw std::runtime_error("node failed: " + result.err);
  return Json::parse(result.out);
}

bool is_special(const std::string& protocol) {
  for (const char* special : {"ftp:", "file:", "http:", "https:", "ws:", "wss:"})
    if (protocol == special) return true;
  return false;
}

// Node 20 leaves ".." unresolved after a segment that starts with "." (it keeps
// "varno://h/a/.x/.." as it is, where ".." must remove ".x"). A parsed path never holds
// a dot segment, so such an answer is Node's fault and its serialisation is not compared.
// (An opaque path, the one that does not start with "/", is kept as written.)
bool node_kept_dot_segments(const Json& node) {
  const std::string& path = node["pathname"].get_ref<const std::string&>();
  if (!path.starts_with("/")) return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string segment = path.substr(start, end - start);
    for (char& c : segment) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (segment == "." || segment == ".." || segment == "%2e" || segment == ".%2e" ||
        segment == "%2e." || segment == "%2e%2e")
      return true;
    start = end + 1;
  }
  return false;
}

// Everything that differs between Node's view of one string and the host's.
std::vector<std::string> differences(const std::string& link, const Json& node,
                                     std::size_t& node_faults) {
  std::vector<std::string> found;
  auto differ = [&found](const std::string& what, const Json& ours, const Json& theirs) {
    if (ours != theirs) found.push_back(what + ": ours " + ours.dump() + ", Node " + theirs.dump());
  };

  auto url = parse_url(link);
  bool node_parses_non_special = !node.is_null() && !is_special(node["protocol"]);
  differ("parses", url.has_value(), node_parses_non_special);
  bool node_fault = node_parses_non_special && node_kept_dot_segments(node);
  node_faults += node_fault;
  if (url && node_parses_non_special && !node_fault)
    differ("href", serialize_url(*url), node["href"]);

  bool accepted = !node.is_null() && node["protocol"] == "varno:" && node["hostname"] != "";
  auto link_payload = parse_deep_link(link);
  differ("accepted", link_payload.has_value(), accepted);
  if (link_payload && accepted) {
    differ("payload", deep_link_json(*link_payload),
           Json{{"action", node["hostname"]}, {"params", node["params"]}, {"url", link}});
    Json pairs = Json::array();
    for (const auto& [name, value] : parse_form_urlencoded(url->query.value_or("")))
      pairs.push_back({name, value});
    differ("query pairs", pairs, node["pairs"]);
  }

  testing::IntakeFixture fixture;
  intake_links(fixture.host, {link});
  Json expected = Json::array();
  if (accepted) {
    Json href = node_fault ? Json(serialize_url(*url)) : node["href"];
    expected.push_back({{"action", node["hostname"]}, {"params", node["params"]}, {"url", href}});
  }
  differ("drained after intake", take_pending_deep_links(fixture.links), expected);
  differ("shell requests", fixture.shell.calls.size(), accepted ? 2 : 0);
  return found;
}

TEST(UrlDifferential, AgreesWithNodeOnGeneratedLinks) {
  auto links = corpus(4000);
  Json answers = node_answers(links);
  ASSERT_EQ(answers.size(), links.size());

  std::size_t mismatches = 0, accepted = 0, node_faults = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    auto found = differences(links[i], answers[i], node_faults);
    accepted +=
        !answers[i].is_null() && answers[i]["protocol"] == "varno:" && answers[i]["hostname"] != "";
    if (found.empty()) continue;
    if (++mismatches <= 20) {
      std::string report = "input " + json_text(links[i]);
      for (const auto& f : found) report += "\n  " + f;
      ADD_FAILURE() << report;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // Node's faults are rare; many would mean the check above excuses real differences.
  EXPECT_LT(node_faults, links.size() / 100);
  // The corpus must exercise both outcomes in earnest, or agreeing proves little.
  EXPECT_GT(accepted, links.size() / 10);
  EXPECT_LT(accepted, links.size() * 9 / 10);
}

}  // namespace
}  // namespace varno

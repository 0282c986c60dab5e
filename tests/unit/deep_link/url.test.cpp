#include "core/url/url.hpp"

#include <gtest/gtest.h>

namespace varno {
namespace {

// Serialisations the generated comparison with Node meets rarely or cannot check.
TEST(Url, SerialisesNonSpecialUrls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"varno:/.//x", "varno:/.//x"},  // without a host "//x" would read as an authority
      {"varno:/a/..//x", "varno:/.//x"},
      {"varno://h/a/..", "varno://h/"},
      {"varno://h/..", "varno://h"},  // as Node does: a final ".." adds no empty segment
      {"varno:/..", "varno:"},
      {"varno://h/a/.x/..", "varno://h/a/"},   // Node 20 keeps ".x/.." here, wrongly
      {"varno:a/../b ?c", "varno:a/../b ?c"},  // an opaque path keeps its dots and blanks
      {"varno://[0:0:0:0:0:0:0:0]", "varno://[::]"},
      {"varno://[1:0:0:2:0:0:0:3]", "varno://[1:0:0:2::3]"},
      {"varno://[1:0:0:2:3:0:0:4]", "varno://[1::2:3:0:0:4]"},     // first of equal runs
      {"varno://[1:0:2:3:4:5:6:7]", "varno://[1:0:2:3:4:5:6:7]"},  // a single 0 stays
      {"varno://[::ffff:192.168.0.1]", "varno://[::ffff:c0a8:1]"},
      {"varno://a@b:c@h/", "varno://a%40b:c@h/"},
      {"varno://:@h:/", "varno://h/"},
      {"varno://h:000000000000000000001", "varno://h:1"},
  };
  for (const auto& [input, serialised] : cases) {
    auto url = parse_url(input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(serialize_url(*url), serialised) << input;
  }
}

TEST(Url, SpecialSchemesAreNotParsed) {
  for (const char* input : {"http://h/", "HTTPS://h/", "file:///x", "ws://h", "wss://h", "ftp://h"})
    EXPECT_FALSE(parse_url(input)) << input;
}

}  // namespace
}  // namespace varno

/*
 * Checks the white-space test, trimming and the UTF-8 routines on hand-picked characters and byte
 * sequences. The UTF-8 table runs its inputs through both is_valid_utf8 and utf8_lossy, and its
 * valid rows must come back unchanged.
 */
#include "core/unicode_text.hpp"

#include <gtest/gtest.h>

namespace varno {
namespace {

TEST(UnicodeText, WhiteSpaceIsExactlyTheWhiteSpaceProperty) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                            0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  // Look-alikes without the property: zero-width space and joiners, the Mongolian vowel
  // separator (dropped in Unicode 6.3), the BOM, information separators.
  const char32_t other[] = {0x08,   0x0E,   0x1C,   0x1F,   0x84,   0x86,   0x180E,
                            0x200B, 0x200D, 0x2060, 0xFEFF, 0x3001, 0x1FFF, 0x2030};
  // The list also holds direct neighbours of white code points, to catch a range that is one too
  // wide: 0x08 and 0x0E around 0x09 to 0x0D, 0x84 and 0x86 around 0x85, 0x1FFF before 0x2000.
  for (char32_t c : other) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(UnicodeText, TrimsWhiteSpaceCodePointsAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80\t a b \xC2\xA0\r\n"), "a b");
  // U+200B is not white space and stops the trimming, although its first two bytes, E2 80, also
  // begin U+2029 in the next case.
  EXPECT_EQ(trim_white_space(" \xE2\x80\x8B "), "\xE2\x80\x8B");
  EXPECT_EQ(trim_white_space(" \t\xE2\x80\xA9"), "");
  EXPECT_EQ(trim_white_space(""), "");
}

struct Utf8Case {
  const char* label;
  std::string bytes;
  bool valid;
  std::string lossy;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, ValidatesAndReplacesMaximalIllFormedSubparts) {
  const auto& c = GetParam();
  EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
}

const std::string R = "\xEF\xBF\xBD";

// One replacement covers the longest prefix that could still start a valid sequence. E0 cannot be
// followed by 80, so E0 80 AF gives three; E2 82 is a good start cut short by z, so it gives one.
// "a\x80" is split from "b" because the hex escape would otherwise take the b as a digit.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decoding,
    ::testing::Values(Utf8Case{"ascii", "abc", true, "abc"},
                      Utf8Case{"all_lengths", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
                               "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      Utf8Case{"highest_code_point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
                      Utf8Case{"lone_continuation",
                               "a\x80"
                               "b",
                               false, "a" + R + "b"},
                      Utf8Case{"overlong_two_bytes", "\xC0\xAF", false, R + R},
                      Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false, R + R + R},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false, R + R + R},
                      Utf8Case{"past_u10ffff", "\xF4\x90\x80\x80", false, R + R + R + R},
                      Utf8Case{"truncated_three_byte_is_one_replacement", "\xE2\x82z", false,
                               R + "z"},
                      Utf8Case{"truncated_at_end", "x\xF0\x9F\x98", false, "x" + R},
                      Utf8Case{"invalid_lead", "\xFF\xFE", false, R + R}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varno

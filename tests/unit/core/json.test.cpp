/*
 * Pins down what parse_json accepts and what json_text writes. One table checks that a text must
 * be a single whole JSON value nested at most 256 levels deep, comparing the compact dump of the
 * result; a second checks the cap of kMaxJsonValues on very large texts. The last two tests go the
 * other way, from a Json built in memory to text.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/unit/support/json_lists.hpp"
#include "tests/unit/support/volume.hpp"

namespace varno {
namespace {

using testing::json_list;

std::string nested(std::size_t levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

struct ParseCase {
  const char* label;
  std::string text;
  std::optional<std::string> value;  // compact text of the parsed value; none: refused
};

class ParseJson : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseJson, ReadsTheWholeTextWithinTheDepthLimit) {
  const auto& c = GetParam();
  std::optional<Json> parsed = parse_json(c.text);
  // Asserted rather than expected because the comparison below dereferences c.value, so both sides
  // must first agree that there is a value.
  ASSERT_EQ(parsed.has_value(), c.value.has_value()) << (parsed ? parsed->dump() : "refused");
  if (parsed) {
    EXPECT_EQ(parsed->dump(), *c.value);
  }
}

// Objects of one member (two values each) after `ones` leading 1s: with one 1 exactly
// kMaxJsonValues values.
std::string members_list(std::size_t ones) {
  // The array counts one value and an object two, so for an even cap the total here is 1 + 2 *
  // (kMaxJsonValues / 2 - 1) = kMaxJsonValues - 1, and a leading 1 adds one more. Inserting at
  // index 1 puts it just after the opening bracket, with an object behind its comma.
  std::string text = json_list(kMaxJsonValues / 2 - 1, R"({"a":""})");
  for (std::size_t i = 0; i < ones; ++i) text.insert(1, "1,");
  return text;
}

// The object, its array and the zeros make thirty values, so 100,000 copies plus the outer array
// come to 3,000,001, which the cap must admit.
constexpr std::string_view kThirtyValues =
    R"({"a":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})";

// The deepest object allowed: 255 levels of {"a": ...} around an empty one.
std::string nested_objects(std::size_t levels) {
  // `levels` must be at least 1: the innermost {} is itself one level, and levels - 1 would wrap
  // around for 0.
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += R"({"a":)";
  return text + "{}" + std::string(levels - 1, '}');
}

// Texts with a raw NUL pass their length explicitly, since construction from a plain literal would
// stop at the NUL. The 1000 brackets inside a string exceed the depth limit on purpose: only
// structural ones may count.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ParseJson,
    ::testing::Values(
        ParseCase{"object", R"( {"b": [1, 2.5, "x"], "a": null} )",
                  R"({"a":null,"b":[1,2.5,"x"]})"},
        ParseCase{"scalar", "42", "42"}, ParseCase{"empty", "", std::nullopt},
        ParseCase{"trailing_text", "{} x", std::nullopt},
        ParseCase{"two_values", "{}{}", std::nullopt},
        ParseCase{"arrays_at_the_limit", nested(256), nested(256)},
        ParseCase{"arrays_one_past_the_limit", nested(257), std::nullopt},
        ParseCase{"objects_at_the_limit", nested_objects(256), nested_objects(256)},
        ParseCase{"objects_one_past_the_limit", nested_objects(257), std::nullopt},
        ParseCase{"arrays_far_too_deep", nested(100'000), std::nullopt},
        ParseCase{"unclosed_far_too_deep", std::string(100'000, '['), std::nullopt},
        ParseCase{"brackets_inside_strings_do_not_nest", "[\"" + std::string(1000, '[') + "\"]",
                  "[\"" + std::string(1000, '[') + "\"]"},
        ParseCase{"nul_after_the_value", std::string("{\"a\":1}\0{", 9), std::nullopt},
        ParseCase{"nul_after_a_whole_value", std::string("{\"a\":1}\0", 8), std::nullopt},
        ParseCase{"nul_inside_a_string", std::string("[\"a\0b\"]", 7), std::nullopt},
        ParseCase{"escaped_nul_is_a_character", R"(["a\u0000b"])", R"(["a\u0000b"])"}),
    [](const auto& info) { return std::string(info.param.label); });

// The inputs are built only when this test runs: they are megabytes each.
TEST(ParseJsonValueCap, ReadsUpToTheCapAndRefusesOneValuePast) {
  VARNO_VOLUME_CASE();
  struct CapCase {
    const char* label;
    std::string (*text)();
    bool accepted;  // then the value written back is the text
  };
  // The array counts as one value, an object member as one (its name as none).
  const CapCase cases[] = {
      {"zeros_at_the_cap", [] { return json_list(kMaxJsonValues - 1, "0"); }, true},
      {"zeros_one_past_the_cap", [] { return json_list(kMaxJsonValues, "0"); }, false},
      {"empty_objects_at_the_cap", [] { return json_list(kMaxJsonValues - 1, "{}"); }, true},
      {"empty_objects_one_past_the_cap", [] { return json_list(kMaxJsonValues, "{}"); }, false},
      {"members_at_the_cap", [] { return members_list(1); }, true},
      {"members_one_past_the_cap", [] { return members_list(2); }, false},
      {"far_past_the_cap", [] { return json_list(3 * kMaxJsonValues, "{}"); }, false},
      {"hundred_thousand_items_of_thirty_values", [] { return json_list(100'000, kThirtyValues); },
       true},
  };
  for (const CapCase& c : cases) {
    const std::string text = c.text();
    std::optional<Json> parsed = parse_json(text);
    ASSERT_EQ(parsed.has_value(), c.accepted) << c.label;
    // Compared as a flag: a failure must not print megabytes.
    if (parsed) {
      EXPECT_TRUE(parsed->dump() == text) << c.label;
    }
  }
}

TEST(JsonText, WritesAsTheLibraryDoesWithInvalidUtf8Replaced) {
  const Json value = {{"z", {1, 2.5, nullptr, true}},
                      {"a", Json::object()},
                      {"m", Json::array()},
                      {"\xFF", "caf\xC3\xA9 \xFF"},
                      {"q", "\"\\\n\x01"}};
  EXPECT_EQ(json_text(value), value.dump(-1, ' ', false, Json::error_handler_t::replace));
  // The name \xFF comes last because names are ordered by byte value. It and the stray byte in the
  // value become U+FFFD, while the well-formed C3 A9 is copied unescaped.
  EXPECT_EQ(json_text(value),
            "{\"a\":{},\"m\":[],\"q\":\"\\\"\\\\\\n\\u0001\",\"z\":[1,2.5,null,true],"
            "\"\xEF\xBF\xBD\":\"caf\xC3\xA9 \xEF\xBF\xBD\"}");
  EXPECT_EQ(json_text("x"), "\"x\"");
  EXPECT_EQ(json_text(nullptr), "null");
}

// A value built deeper than any parse allows is still written, without recursing.
TEST(JsonText, WritesAValueOfAnyDepth) {
  const std::size_t levels = 200'000;
  Json value = Json::array();
  Json* innermost = &value;
  // The pointer stays valid because an outer array gets one element and does not grow again.
  // Starting at 1 counts `value` itself, which gives 200,000 levels.
  for (std::size_t i = 1; i < levels; ++i) innermost = &innermost->emplace_back(Json::array());
  innermost->emplace_back("end");
  EXPECT_EQ(json_text(value), std::string(levels, '[') + "\"end\"" + std::string(levels, ']'));
}

}  // namespace
}  // namespace varno

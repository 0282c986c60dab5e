#include "host/shell/reply.hpp"

#include <gtest/gtest.h>

namespace varno {
namespace {

// The reply text is written around the value; it must be the very text of the object the
// bridges sent before, {"ok"|"err": ..., "id": ...} with its keys in order.
TEST(ReplyText, IsTheTextOfTheReplyObject) {
  struct Case {
    const char* label;
    Outcome outcome;
    std::optional<Json> id;
    Json object;
  };
  const Json value = {{"b", {1, "\xFF", nullptr}}, {"a", Json::object()}};
  const Case cases[] = {
      {"value with id", Outcome::success(value), Json(7), {{"ok", value}, {"id", 7}}},
      {"null value, array id", Outcome::success(), Json::array({"x"}),
       {{"ok", nullptr}, {"id", {"x"}}}},
      {"error with id", Outcome::failure("bad \"x\"\n"), Json("call-1"),
       {{"err", "bad \"x\"\n"}, {"id", "call-1"}}},
      {"error with a null id", Outcome::failure("e"), Json(), {{"err", "e"}, {"id", nullptr}}},
      {"value alone", Outcome::success(value), std::nullopt, {{"ok", value}}},
      {"error alone", Outcome::failure("caf\xC3\xA9"), std::nullopt, {{"err", "caf\xC3\xA9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(reply_text(c.outcome, c.id ? &*c.id : nullptr), json_text(c.object));
  }
}

}  // namespace
}  // namespace varno

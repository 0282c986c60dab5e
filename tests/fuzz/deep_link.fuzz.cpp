// parse_deep_link on any bytes, with the payload the page receives and the serialised
// form that platform intake queues.
#include "host/deep_link.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/unicode_text.hpp"
#include "core/url/url.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace varno;

// Serialising a parsed URL and parsing that again changes nothing.
void check_url_round_trip(const std::string& input) {
  auto url = parse_url(input);
  if (!url) return;
  std::string serialised = serialize_url(*url);
  FUZZ_CHECK(is_valid_utf8(serialised));
  auto again = parse_url(serialised);
  FUZZ_CHECK(again);
  FUZZ_CHECK(serialize_url(*again) == serialised);
}

void check_payload(const std::string& input, const DeepLink& link) {
  FUZZ_CHECK(link.url == input);
  FUZZ_CHECK(!link.action.empty());
  FUZZ_CHECK(is_valid_utf8(link.action));
  for (const auto& [name, value] : link.params)
    FUZZ_CHECK(is_valid_utf8(name) && is_valid_utf8(value));
  // The text the page receives is JSON that reads back to the same action and params.
  Json back = Json::parse(json_text(deep_link_json(link)));
  FUZZ_CHECK(back.size() == 3);
  FUZZ_CHECK(back["action"] == link.action);
  FUZZ_CHECK(back["params"] == Json(link.params));
  FUZZ_CHECK(back["url"].is_string());
}

// Platform intake queues the serialised URL, which must give the page the same link.
void check_intake_form(const std::string& input, const DeepLink& link) {
  auto url = parse_url(input);
  FUZZ_CHECK(url);
  auto queued = parse_deep_link(serialize_url(*url));
  FUZZ_CHECK(queued);
  FUZZ_CHECK(queued->action == link.action);
  FUZZ_CHECK(queued->params == link.params);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  check_url_round_trip(input);
  auto link = parse_deep_link(input);
  if (!link) return 0;
  check_payload(input, *link);
  check_intake_form(input, *link);
  return 0;
}

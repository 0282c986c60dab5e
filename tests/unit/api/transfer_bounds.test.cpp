// Hostile or broken services against the client's bounds on the body and on the whole
// request, with bounds lowered so that each case ends quickly.
#include <chrono>
#include <string>

#include "core/http_client.hpp"
#include "tests/unit/api/service_fixture.hpp"
#include "tests/unit/support/json_lists.hpp"

namespace varno::testing {
namespace {

using namespace std::chrono_literals;

struct BoundCase {
  const char* name;
  Json rules;  // for the path /hostile, which the request asks for
  TransferLimits limits;
  std::size_t requests;  // how many requests the service must have seen
  std::string error;     // "<what> for url (<the request's url>)"; empty: `value` is the answer
  Json value = nullptr;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class TransferBounds : public ServiceTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(TransferBounds, EndTheRequestWithTheBoundsErrorOrAnswer) {
  const auto& c = GetParam();
  mock.script(c.rules);
  const std::string url = mock.url() + "/hostile";
  const Outcome answer = fetch_json({.url = url}, c.limits);
  if (c.error.empty()) {
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value(), c.value);
  } else {
    EXPECT_EQ(answer.error(), c.error + " for url (" + url + ")");
  }
  EXPECT_EQ(requests().size(), c.requests);
}

constexpr std::size_t kSmallBody = 1000;
const TransferLimits kSmallBodyLimit{.max_body_bytes = kSmallBody};
const TransferLimits kShortTimeout{.request_timeout = 2s};

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferBounds,
    ::testing::Values(
        BoundCase{"EndlessChunkedBody",
                  {{"path", "/hostile"}, {"endless", true}},
                  {.max_body_bytes = 1024 * 1024},
                  1,
                  "response body too large"},
        BoundCase{"AnnouncedLengthPastTheBound",
                  {{"path", "/hostile"}, {"body", json_string_of_size(kSmallBody + 1)}},
                  kSmallBodyLimit,
                  1,
                  "response body too large"},
        BoundCase{"BodyAtTheBound",
                  {{"path", "/hostile"}, {"body", json_string_of_size(kSmallBody)}},
                  kSmallBodyLimit,
                  1,
                  "",
                  std::string(kSmallBody - 2, 'x')},
        BoundCase{"RedirectBodyPastTheBound",
                  {{"path", "/hostile"},
                   {"status", 302},
                   {"headers", {{"Location", "/elsewhere"}}},
                   {"body", std::string(kSmallBody + 1, ' ')}},
                  kSmallBodyLimit,
                  1,
                  "response body too large"},
        BoundCase{
            "DrippingPastTheTimeout",
            {{"path", "/hostile"}, {"dripMs", 100}, {"body", "[" + std::string(60, ' ') + "]"}},
            kShortTimeout,
            1,
            "request timed out"},
        BoundCase{"DrippingWithinTheTimeout",
                  {{"path", "/hostile"}, {"dripMs", 20}, {"body", "[1]"}},
                  {.request_timeout = 20s},
                  1,
                  "",
                  Json::array({1})},
        // Each hop alone is within the bound; together they are not.
        BoundCase{"RedirectsAddUpPastTheTimeout",
                  Json::array({{{"path", "/hostile"},
                                {"status", 302},
                                {"delayMs", 1500},
                                {"headers", {{"Location", "/second"}}}},
                               {{"path", "/second"}, {"delayMs", 1500}, {"json", 1}}}),
                  kShortTimeout, 2, "request timed out"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varno::testing

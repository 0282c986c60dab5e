/*
 * Runs commands for the tests, either on the fixture's own host or on a second host over the same
 * home, and picks header values out of recorded requests.
 */
#include "tests/unit/api/service_fixture.hpp"

#include <strings.h>

#include "account/api_key.hpp"
#include "tests/unit/support/dispatch_wait.hpp"

namespace varno::testing {

void ServiceTest::store_key(const std::string& key) {
  ASSERT_TRUE(save_api_key(home.places(), key).ok());
}

Outcome ServiceTest::call(std::string_view name, const Json& args) {
  return dispatch_and_wait(dispatcher, name, args);
}

Outcome ServiceTest::call_at(const std::string& origin, std::string_view name, const Json& args) {
  // The host is a temporary that lives until the result is built.
  return TestHost(home.places(origin)).call(name, args);
}

std::vector<std::string> header_values(const Json& request, std::string_view name) {
  std::vector<std::string> values;
  // Headers are [name, value] pairs, so repeated names are all kept.
  for (const auto& h : request.at("headers"))
    if (strcasecmp(h[0].get<std::string>().c_str(), std::string(name).c_str()) == 0)
      values.push_back(h[1].get<std::string>());
  return values;
}

}  // namespace varno::testing

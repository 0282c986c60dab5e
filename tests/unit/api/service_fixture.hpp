#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/support/mock_service.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "tests/unit/support/test_host.hpp"

namespace varno::testing {

// A temporary home, a mock service, and the host built for them.
class ServiceTest : public ::testing::Test {
 protected:
  void TearDown() override { mock.release(); }

  void store_key(const std::string& key);
  // Calls a command through the dispatcher and waits for its answer.
  Outcome call(std::string_view name, const Json& args = Json::object());
  // The same call from a host of the same user (the same files and store) that is served
  // at `origin` instead.
  Outcome call_at(const std::string& origin, std::string_view name,
                  const Json& args = Json::object());
  // The requests the mock service received, oldest first.
  Json requests() { return mock.requests(); }

  TempHome home;
  MockService mock;
  ScopedEnv no_proxy{"NO_PROXY", "127.0.0.1,localhost"};

 private:
  TestHost host_{home.places(mock.url())};

 protected:
  TaskRuntime& runtime = host_.parts.runtime;
  Dispatcher& dispatcher = host_.parts.dispatcher;
};

// Every value of the header `name` (any case) in one recorded request.
std::vector<std::string> header_values(const Json& request, std::string_view name);

}  // namespace varno::testing

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/dispatcher.hpp"
#include "tests/unit/support/mock_service.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno::testing {

// A temporary home, a mock service that the host is pointed at, and the real dispatcher.
class ServiceTest : public ::testing::Test {
 protected:
  void TearDown() override { mock.release(); }

  void store_key(const std::string& key);
  // Calls a command through the dispatcher and waits for its answer.
  Outcome call(std::string_view name, const Json& args = Json::object());
  // The requests the mock service received, oldest first.
  Json requests() { return mock.requests(); }

  TempHome home;
  MockService mock;
  ScopedEnv origin{"VARNO_SERVICE_ORIGIN", mock.url()};
  ScopedEnv no_proxy{"NO_PROXY", "127.0.0.1,localhost"};

 private:
  class NullShell : public Shell {
   public:
    void emit(const std::string&, const Json&) override {}
    void raise_main_window() override {}
  };
  ChannelState channel_;
  PendingDeepLinks links_;
  NullShell shell_;
  Store store_;
  HostHandle host_{app_config(), channel_, links_, shell_, store_};

 protected:
  TaskRuntime runtime;
  Dispatcher dispatcher{host_, runtime};
};

// Every value of the header `name` (any case) in one recorded request.
std::vector<std::string> header_values(const Json& request, std::string_view name);

}  // namespace varno::testing

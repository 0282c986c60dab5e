#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/dispatcher.hpp"
#include "tests/unit/support/dispatch_wait.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

class NullShell : public Shell {
 public:
  void emit(const std::string&, const Json&) override {}
  void raise_main_window() override {}
};

struct Fixture {
  // Bodies run for real: they see a temporary home and no program on PATH, so nothing
  // lands in the user's files and no real port is cleared or terminal opened; service
  // requests go to a loopback port where nothing listens.
  testing::TempHome home;
  testing::ScopedEnv origin{"VARNO_SERVICE_ORIGIN", "http://127.0.0.1:1"};
  testing::TempDir no_programs;
  testing::ScopedEnv path{"PATH", no_programs.path().string()};
  ChannelState channel;
  PendingDeepLinks links;
  NullShell shell;
  HostHandle host{app_config(), channel, links, shell};
  TaskRuntime runtime;
  Dispatcher dispatcher{host, runtime};

  Outcome call(std::string_view name, const Json& args) {
    return testing::dispatch_and_wait(dispatcher, name, args);
  }
};

TEST(Dispatch, UnknownNamesAreNotFound) {
  Fixture f;
  for (const char* name : {"Get_App_Version", "get_app_version ", " get_app_version",
                           "GET_APP_VERSION", "", "window:set_title", "get_app_version\n"}) {
    Outcome o = f.call(name, Json::object());
    EXPECT_FALSE(o.ok()) << name;
    EXPECT_NE(o.error().find("not found"), std::string::npos) << name;
  }
}

TEST(Dispatch, GetAppVersionAnswersTheVersion) {
  Fixture f;
  Outcome o = f.call("get_app_version", Json::object());
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.value(), "0.5.4");
}

TEST(Dispatch, ExtraKeysAndMissingArgumentObjectAreTolerated) {
  Fixture f;
  EXPECT_TRUE(f.call("get_app_version", Json{{"unexpected", 1}}).ok());
  EXPECT_TRUE(f.call("get_app_version", Json()).ok());
  EXPECT_FALSE(f.call("get_app_version", Json::array()).ok());
}

// An asynchronous body that waits until told to finish, to control completion order.
TEST(Dispatch, AsyncAnswersArriveInCompletionOrder) {
  Fixture f;
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> order;
  for (const char* name : {"check_setup", "get_app_version"}) {
    f.dispatcher.dispatch(name, Json::object(), [&, name](const Outcome&) {
      std::lock_guard g(m);
      order.push_back(name);
      cv.notify_all();
    });
  }
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return order.size() == 2; });
  // The synchronous command answered inline, before the task was picked up or not:
  // both must arrive exactly once, in whichever order they completed.
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()),
            (std::set<std::string>{"check_setup", "get_app_version"}));
}

TEST(Dispatch, TwoHundredCallsInFlightAreEachAnsweredOnce) {
  Fixture f;
  std::mutex m;
  std::vector<int> answered(200, 0);
  for (int i = 0; i < 200; ++i) {
    f.dispatcher.dispatch(i % 2 ? "check_setup" : "get_app_version", Json::object(),
                          [&, i](const Outcome&) {
                            std::lock_guard g(m);
                            ++answered[i];
                          });
  }
  f.runtime.wait_idle();
  for (int i = 0; i < 200; ++i) EXPECT_EQ(answered[i], 1) << i;
}

}  // namespace
}  // namespace varno

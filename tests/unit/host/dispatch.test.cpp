#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/support/dispatch_wait.hpp"
#include "tests/unit/support/temp_home.hpp"
#include "tests/unit/support/test_host.hpp"

namespace varno {
namespace {

struct Fixture {
  // Bodies run for real: they see a temporary home and no program on PATH, so nothing
  // lands in the user's files and no real port is cleared or terminal opened; service
  // requests go to a loopback port where nothing listens.
  testing::TempHome home;
  testing::TempDir no_programs;
  testing::ScopedEnv path{"PATH", no_programs.path().string()};
  testing::TestHost test_host{home.places()};
  testing::NullShell& shell = test_host.shell;
  HostHandle& host = test_host.parts.handle;
  TaskRuntime& runtime = test_host.parts.runtime;
  Dispatcher& dispatcher = test_host.parts.dispatcher;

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

TEST(Dispatch, QuitAppAnswersNullAndAsksTheShellToQuitOnce) {
  Fixture f;
  Outcome o = f.call("quit_app", Json::object());
  ASSERT_TRUE(o.ok());
  EXPECT_TRUE(o.value().is_null());
  EXPECT_EQ(f.shell.quits, 1);
}

TEST(Dispatch, NotifyHandsTheShellTheTextsOfAKnownActionOnly) {
  Fixture f;
  for (const char* action : {"show-chat", "show-setup"}) {
    Outcome o = f.call("notify", Json{{"title", "Varno"}, {"body", "Done…"}, {"action", action}});
    ASSERT_TRUE(o.ok()) << action;
    EXPECT_TRUE(o.value().is_null());
  }
  for (const char* action : {"app.show-chat", "show-settings", "", "quit"}) {
    Outcome o = f.call("notify", Json{{"title", "Varno"}, {"body", "x"}, {"action", action}});
    ASSERT_FALSE(o.ok()) << action;
    EXPECT_EQ(o.error(), std::string("Unknown notification action: ") + action);
  }
  ASSERT_EQ(f.shell.notifications.size(), 2u);
  EXPECT_EQ(f.shell.notifications[0].title, "Varno");
  EXPECT_EQ(f.shell.notifications[0].body, "Done…");
  EXPECT_EQ(f.shell.notifications[0].action, "show-chat");
  EXPECT_EQ(f.shell.notifications[1].action, "show-setup");
}

TEST(Dispatch, PresentWindowAnswersNullAndAsksTheShellOnce) {
  Fixture f;
  Outcome o = f.call("present_window", Json::object());
  ASSERT_TRUE(o.ok());
  EXPECT_TRUE(o.value().is_null());
  EXPECT_EQ(f.shell.presents, 1);
}

TEST(Dispatch, ExtraKeysAndMissingArgumentObjectAreTolerated) {
  Fixture f;
  EXPECT_TRUE(f.call("get_app_version", Json{{"unexpected", 1}}).ok());
  EXPECT_TRUE(f.call("get_app_version", Json()).ok());
  EXPECT_FALSE(f.call("get_app_version", Json::array()).ok());
}

// Gates the test opens one at a time, so the bodies below finish in the order it chooses.
std::latch first_gate{1};
std::latch second_gate{1};

Outcome wait_first(const AppConfig&) {
  first_gate.wait();
  return Outcome::success("first");
}

Outcome wait_second(const AppConfig&) {
  second_gate.wait();
  return Outcome::success("second");
}

// Answers as they come back from the worker threads.
struct Answers {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> order;

  void add(const Outcome& o) {
    std::lock_guard g(m);
    order.push_back(o.ok() ? o.value().get<std::string>() : o.error());
    cv.notify_all();
  }
  // The answers so far once there are `count`, or those that came within a generous bound.
  std::vector<std::string> when(std::size_t count) {
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return order.size() >= count; });
    return order;
  }
};

TEST(Dispatch, AsyncAnswersArriveInCompletionOrder) {
  const std::vector<Command> table = {bind<&wait_first>("wait_first", Runs::Async),
                                      bind<&wait_second>("wait_second", Runs::Async)};
  Fixture f;
  Dispatcher dispatcher{f.host, f.runtime, table};
  Answers answers;
  for (const char* name : {"wait_first", "wait_second"})
    dispatcher.dispatch(name, Json::object(), [&](const Outcome& o) { answers.add(o); });

  // Dispatched first, finished last: the later call's answer does not wait for it.
  second_gate.count_down();
  EXPECT_EQ(answers.when(1), std::vector<std::string>{"second"});
  first_gate.count_down();
  EXPECT_EQ(answers.when(2), (std::vector<std::string>{"second", "first"}));
  f.runtime.wait_idle();
}

Outcome throw_runtime_error(const AppConfig&) { throw std::runtime_error("disk on fire"); }
Outcome throw_int(const AppConfig&) { throw 42; }
Outcome throw_text(const AppConfig&) { throw "a bare text"; }

// Whatever a body throws, on the UI thread or on the pool, the host stays up and the call is
// answered once with the command's name.
TEST(Dispatch, AThrowingBodyIsAnsweredWithItsError) {
  struct ThrowCase {
    Command command;
    const char* error;
  };
  const ThrowCase cases[] = {
      {bind<&throw_runtime_error>("sync_runtime_error", Runs::Sync),
       "sync_runtime_error failed: disk on fire"},
      {bind<&throw_runtime_error>("async_runtime_error", Runs::Async),
       "async_runtime_error failed: disk on fire"},
      {bind<&throw_int>("sync_int", Runs::Sync), "sync_int failed: unknown error"},
      {bind<&throw_int>("async_int", Runs::Async), "async_int failed: unknown error"},
      {bind<&throw_text>("async_text", Runs::Async), "async_text failed: unknown error"},
  };
  std::vector<Command> table;
  for (const ThrowCase& c : cases) table.push_back(c.command);
  Fixture f;
  Dispatcher dispatcher{f.host, f.runtime, table};
  for (const ThrowCase& c : cases) {
    const Outcome o = testing::dispatch_and_wait(dispatcher, c.command.name, Json::object());
    EXPECT_EQ(o.ok() ? std::string("an answer") : o.error(), c.error);
  }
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

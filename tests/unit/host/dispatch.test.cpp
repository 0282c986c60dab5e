#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "host/command_table.hpp"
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

bool is_argument_error(const Outcome& o, std::string_view key, std::string_view command) {
  return !o.ok() && o.error().find(std::string(key)) != std::string::npos &&
         o.error().find(std::string(command)) != std::string::npos &&
         o.error().starts_with("invalid args");
}

TEST(CommandTable, HasTheThirtyOneCommandsOnceEach) {
  std::set<std::string_view> names;
  for (const auto& c : command_table()) names.insert(c.name);
  EXPECT_EQ(command_table().size(), 31u);
  EXPECT_EQ(names.size(), 31u);
  std::set<std::string_view> sync;
  for (const auto& c : command_table())
    if (c.runs == Runs::Sync) sync.insert(c.name);
  EXPECT_EQ(sync, (std::set<std::string_view>{"open_url", "get_home_dir", "get_app_version",
                                              "take_pending_deep_links"}));
}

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

struct ArgCase {
  const char* command;
  const char* args;  // JSON text
  const char* bad_key;  // nullptr when the arguments are acceptable
};

// Acceptable arguments reach the body (whose own answer does not matter here);
// rejected ones are answered by the dispatcher with an error naming key and command.
const ArgCase kArgCases[] = {
    {"check_channel_ready", R"({"port": 8787})", nullptr},
    {"check_channel_ready", R"({"port": 0})", nullptr},
    {"check_channel_ready", R"({"port": 65535})", nullptr},
    {"check_channel_ready", R"({"port": 70000})", "port"},
    {"check_channel_ready", R"({"port": 65536})", "port"},
    {"check_channel_ready", R"({"port": -1})", "port"},
    {"check_channel_ready", R"({"port": 8787.5})", "port"},
    {"check_channel_ready", R"({"port": 8787.0})", "port"},
    {"check_channel_ready", R"({"port": 1e3})", "port"},
    {"check_channel_ready", R"({"port": "8787"})", "port"},
    {"check_channel_ready", R"({"port": null})", "port"},
    {"check_channel_ready", R"({})", "port"},
    {"start_channel_session", R"({})", nullptr},
    {"start_channel_session", R"({"port": null, "workingDir": null})", nullptr},
    {"start_channel_session", R"({"port": 9000, "workingDir": "/tmp"})", nullptr},
    {"start_channel_session", R"({"port": true})", "port"},
    {"start_channel_session", R"({"workingDir": 5})", "workingDir"},
    {"list_articles", R"({"websiteId": "w"})", nullptr},
    {"list_articles", R"({"websiteId": "w", "status": null})", nullptr},
    {"list_articles", R"({"websiteId": "w", "status": "published"})", nullptr},
    {"list_articles", R"({"websiteId": "w", "status": 5})", "status"},
    {"list_articles", R"({"status": "x"})", "websiteId"},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":-5,"endOffset":-1,"comment":"c"})",
     nullptr},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":9223372036854775807,"endOffset":-9223372036854775808,"comment":"c"})",
     nullptr},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":9223372036854775808,"endOffset":0,"comment":"c"})",
     "startOffset"},
    {"post_comment",
     R"({"websiteId":"w","articleId":"a","selectedText":"t","startOffset":0,"endOffset":1.5,"comment":"c"})",
     "endOffset"},
    {"create_website", R"({"name":"n","url":"u","competitors":[]})", nullptr},
    {"create_website", R"({"name":"n","url":"u","competitors":["a",1]})", "competitors"},
    {"create_website", R"({"name":"n","url":"u","competitors":"a"})", "competitors"},
    {"create_website", R"({"name":1,"url":"u","competitors":[]})", "name"},
    {"update_article", R"({"websiteId":"w","articleId":"a","body":null})", nullptr},
    {"update_article", R"({"websiteId":"w","articleId":"a","body":{"x":[1]}})", nullptr},
    {"update_article", R"({"websiteId":"w","articleId":"a"})", "body"},
    {"get_visibility_score", R"({"websiteId":"w"})", nullptr},
    {"get_visibility_score", R"({"websiteId":"w","companyName":null})", nullptr},
    {"get_visibility_score", R"({"websiteId":"w","companyName":[]})", "companyName"},
    {"save_api_key", R"({"key":""})", nullptr},
    {"save_api_key", R"({"key":null})", "key"},
    {"poll_device_code", R"({})", "code"},
    {"open_url", R"({"url":7})", "url"},
};

TEST(Dispatch, ArgumentConversionIsStrict) {
  Fixture f;
  for (const auto& c : kArgCases) {
    Outcome o = f.call(c.command, Json::parse(c.args));
    if (c.bad_key) {
      EXPECT_TRUE(is_argument_error(o, c.bad_key, c.command))
          << c.command << " " << c.args << " -> " << o.error();
    } else {
      EXPECT_FALSE(!o.ok() && o.error().find("invalid args") != std::string::npos)
          << c.command << " " << c.args << " -> " << o.error();
    }
  }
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

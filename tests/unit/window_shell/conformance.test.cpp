// What every WindowShell backend must do, written against the interface alone: a backend
// passes these by linking them with its own make_shell_under_test. Each case runs the real
// application window on the page the product ships, with a probe script that reports
// through the bridge every page has.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/window_shell/shell_under_test.hpp"

namespace varno {
namespace {

using namespace std::chrono_literals;
using Links = std::vector<std::string>;

// Asks one question, listens to one event, and reports each step as a "probe:..." call.
constexpr const char* kProbe = R"js(
(() => {
  const bridge = window.__VARNO__;
  const report = (name, args) => bridge.invoke('probe:' + name, args);
  bridge.listen('probe-event', (event) => report('event', { payload: event.payload }))
    .then(() => report('listening', {}));
  bridge.invoke('probe:ask', { question: 'six by nine' }).then(
    (answer) => report('answered', { answer }),
    (error) => report('refused', { error: String(error) }));
})();
)js";

// Fails a run that never reaches its end by ending it: the case then fails on what it did not
// see, instead of hanging.
class Deadline {
 public:
  Deadline(WindowShell& shell, std::chrono::seconds limit)
      : watch_([this, &shell, limit] {
          std::unique_lock lock(mutex_);
          if (!stopped_.wait_for(lock, limit, [this] { return stop_; })) {
            expired_ = true;
            shell.quit_app();
          }
        }) {}
  ~Deadline() { stop(); }

  // Whether the run had to be ended by the deadline.
  bool stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    if (watch_.joinable()) watch_.join();
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  bool expired_ = false;
  std::thread watch_;
};

// One shell under test, under an application id of its own so that runs never meet.
class ShellRun {
 public:
  explicit ShellRun(const std::string& name)
      : id_("com.varno.conformance." + name), config_(app_config()) {
    config_.bundle_id = id_;
    config_.main_window.private_browsing = true;
    shell_ = make_shell_under_test(config_, kProbe);
  }
  ~ShellRun() { join_workers(); }

  WindowShell& shell() { return *shell_; }

  // Runs until the case ends it; the page's calls go to `on_call`, the start-up to
  // `on_started`. A later launch fails the case: there is none.
  int run(PageCallHandler on_call, LinksHandler on_started = {}, const Links& links = {}) {
    shell_->install({
        .on_page_call = std::move(on_call),
        .on_started = [on_started](const Links& launch) { if (on_started) on_started(launch); },
        .on_links_opened = [](const Links&) { ADD_FAILURE() << "no later launch was made"; },
    });
    std::vector<std::string> arguments{"varno-conformance"};
    arguments.insert(arguments.end(), links.begin(), links.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Deadline deadline(*shell_, 60s);
    Result<int> status = shell_->run(static_cast<int>(arguments.size()), argv.data());
    EXPECT_FALSE(deadline.stop()) << "the run was ended by its deadline";
    if (!status) ADD_FAILURE() << "the shell could not run: " << status.error();
    return status ? *status : -1;
  }

  // Runs `work` on a thread of its own, as the host's workers answer.
  void on_worker(std::function<void()> work) { workers_.emplace_back(std::move(work)); }
  void join_workers() {
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  // The shell ends as the host ends it: after its run, with whatever is still owed.
  void end() {
    join_workers();
    shell_.reset();
  }

 private:
  std::string id_;
  AppConfig config_;
  std::unique_ptr<WindowShell> shell_;
  std::vector<std::thread> workers_;
};

// The answers the page's own start-up asks for are no part of these cases: listening
// succeeds, everything else is refused.
void answer_the_page(const std::string& name, Reply& reply) {
  if (name == "event:listen" || name == "event:unlisten")
    reply(Outcome::success());
  else
    reply(Outcome::failure("not in this test"));
}

TEST(WindowShell, StartsOnceWithTheLaunchLinksAndEndsWhenAsked) {
  ShellRun run("start");
  std::vector<Links> started;
  const Links links{"varno://open?site=example.com", "varno://chat"};
  int status = run.run(
      [](const std::string& name, const Json&, Reply reply) { answer_the_page(name, reply); },
      [&](const Links& launch) {
        started.push_back(launch);
        run.shell().quit_app();
      },
      links);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(started, std::vector<Links>{links});
}

TEST(WindowShell, AnswersFromAWorkerReachThePageCallThatAsked) {
  struct Case {
    const char* name;  // also the run's application id
    Outcome answer;
    const char* report;
    Json reported;
  } cases[] = {
      {"answer_value", Outcome::success(Json{{"echo", "six by nine"}, {"text", "« 42 » \"</script>"}}),
       "probe:answered", Json{{"answer", {{"echo", "six by nine"}, {"text", "« 42 » \"</script>"}}}}},
      {"answer_null", Outcome::success(), "probe:answered", Json{{"answer", nullptr}}},
      {"answer_error", Outcome::failure("no such question"), "probe:refused",
       Json{{"error", "no such question"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRun run(c.name);
    Json question;
    std::vector<std::pair<std::string, Json>> reports;
    int status = run.run([&](const std::string& name, const Json& args, Reply reply) {
      if (name == "probe:ask") {
        question = args;
        run.on_worker([reply, answer = c.answer] { reply(answer); });
      } else if (name == "probe:answered" || name == "probe:refused") {
        reports.emplace_back(name, args);
        reply(Outcome::success());
        run.shell().quit_app();
      } else {
        answer_the_page(name, reply);
      }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(question, (Json{{"question", "six by nine"}}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, c.report);
    EXPECT_EQ(reports[0].second, c.reported);
  }
}

TEST(WindowShell, EventsFromAWorkerReachThePageListeners) {
  ShellRun run("events");
  const Json payload{{"n", 1}, {"text", "« ünïcode » \"quoted\" </script>"}, {"list", {1, 2}}};
  std::vector<Json> seen;
  int status = run.run([&](const std::string& name, const Json& args, Reply reply) {
    if (name == "probe:listening") {
      reply(Outcome::success());
      // An event no listener asked for goes nowhere; the next one reaches the listener.
      run.on_worker([&run, payload] {
        run.shell().emit("other-event", Json{{"n", 0}});
        run.shell().emit("probe-event", payload);
      });
    } else if (name == "probe:event") {
      seen.push_back(args);
      reply(Outcome::success());
      run.shell().quit_app();
    } else {
      answer_the_page(name, reply);
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen, std::vector<Json>{(Json{{"payload", payload}})});
}

// A dialog nobody answered is closed with the shell and answers null, as cancelled, once.
TEST(WindowShell, DialogsOpenWhenTheShellEndsAnswerOnceAsCancelled) {
  struct Request {
    const char* name;
    std::function<void(WindowShell&, Reply)> show;
  } requests[] = {
      {"message", [](WindowShell& s, Reply r) { s.message("Still here?", Json::object(), r); }},
      {"open", [](WindowShell& s, Reply r) { s.open(Json{{"title", "Pick one"}}, r); }},
      {"open folder", [](WindowShell& s, Reply r) { s.open(Json{{"directory", true}}, r); }},
      {"save", [](WindowShell& s, Reply r) { s.save(Json{{"defaultPath", "notes.md"}}, r); }},
  };
  ShellRun run("dialogs");
  std::vector<std::vector<Outcome>> answers(std::size(requests));
  int status = run.run(
      [](const std::string& name, const Json&, Reply reply) { answer_the_page(name, reply); },
      [&](const Links&) {
        for (std::size_t i = 0; i < std::size(requests); ++i)
          requests[i].show(run.shell(), [&answers, i](const Outcome& o) { answers[i].push_back(o); });
        run.shell().quit_app();
      });
  EXPECT_EQ(status, 0);
  run.end();
  for (std::size_t i = 0; i < std::size(requests); ++i) {
    SCOPED_TRACE(requests[i].name);
    ASSERT_EQ(answers[i].size(), 1u);
    EXPECT_TRUE(answers[i][0].ok());
    EXPECT_EQ(answers[i][0].value(), nullptr);
  }
}

// The application ends while the page waits on its question and its listening; answers come
// after the run, one from a worker and one from the thread that ran the shell, and the shell
// ends with the rest never answered. None of it may block, crash or reach freed memory.
TEST(WindowShell, EndsWithRepliesStillOwedAndTakesThemLate) {
  ShellRun run("late");
  std::vector<Reply> owed;
  bool asked = false;
  int status = run.run([&](const std::string& name, const Json&, Reply reply) {
    if (name != "probe:ask" && name != "event:listen") return answer_the_page(name, reply);
    asked = asked || name == "probe:ask";
    owed.push_back(std::move(reply));
    if (asked && owed.size() >= 2) run.shell().quit_app();
  });
  EXPECT_EQ(status, 0);
  ASSERT_GE(owed.size(), 2u);
  run.on_worker([late = owed[0]] { late(Outcome::success(Json{{"late", true}})); });
  run.join_workers();
  owed[1](Outcome::failure("too late"));
  run.end();
  owed.clear();
}

}  // namespace
}  // namespace varno

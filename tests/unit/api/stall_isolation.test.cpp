#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "tests/unit/api/service_fixture.hpp"

namespace varno::testing {
namespace {

// With many service requests stuck inside libcurl on a service that never answers, other
// commands still answer: each request holds only its own worker thread.
TEST_F(ServiceTest, StalledServiceRequestsNeverBlockOtherCommands) {
  constexpr int kStalled = 100;
  store_key("k");
  mock.script({{"path", "/api/v1/websites"}, {"stall", true}});
  std::atomic<int> answered{0};
  for (int i = 0; i < kStalled; ++i)
    dispatcher.dispatch("list_websites", Json::object(), [&](const Outcome&) { ++answered; });

  // Wait until every request has really reached the service, so all are in flight.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (requests().size() < kStalled && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(requests().size(), static_cast<std::size_t>(kStalled));

  for (const char* command : {"check_setup", "save_custom_skill"}) {
    std::promise<Outcome> done;
    const auto start = std::chrono::steady_clock::now();
    dispatcher.dispatch(command, {{"name", "stall-probe"}, {"content", "x"}},
                        [&](const Outcome& o) { done.set_value(o); });
    auto answer = done.get_future();
    // The bound only keeps a broken build from hanging the run; the figure is printed.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << command;
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ figure ] " << command << " answered in " << ms << " ms with " << kStalled
              << " stalled service requests\n";
  }
  EXPECT_EQ(answered, 0);

  // Released, every stalled request ends with the send error.
  mock.release();
  runtime.wait_idle();
  EXPECT_EQ(answered, kStalled);
}

}  // namespace
}  // namespace varno::testing

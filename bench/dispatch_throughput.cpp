// Dispatches per second through the real Dispatcher, in process: the synchronous
// get_app_version, and an asynchronous command (default get_claude_md, which reads a
// missing file in a throwaway home folder) one at a time and many in flight.
//   varno_bench_dispatch [ASYNC_COMMAND] [SECONDS_PER_FIGURE]
// Prints figures only; it asserts nothing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "tests/unit/support/test_host.hpp"

namespace {

using namespace varno;
using Clock = std::chrono::steady_clock;

struct Host {
  explicit Host(const std::filesystem::path& home)
      : test_host(places_in_home(home, "http://127.0.0.1:1")) {}
  testing::TestHost test_host;
  Dispatcher& dispatcher = test_host.parts.dispatcher;
  TaskRuntime& runtime = test_host.parts.runtime;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints one figure, and hands it to bench/run's summary when VARNO_BENCH_FIGURES names a file.
void report(const char* what, long calls, double seconds) {
  std::printf("%-48s %10ld calls in %.2f s = %12.0f calls/s (%.2f us each)\n", what, calls, seconds,
              calls / seconds, seconds * 1e6 / calls);
  if (const char* path = std::getenv("VARNO_BENCH_FIGURES")) {
    Json figure = {{"name", std::string("dispatch, ") + what},
                   {"value", calls / seconds},
                   {"unit", "calls/s"},
                   {"reference", nullptr},
                   {"goal", nullptr},
                   {"lowerIsBetter", false}};
    std::ofstream(path, std::ios::app) << json_text(figure) << '\n';
  }
}

void sync_calls(Host& host, double budget) {
  const Json args = Json::object();
  long calls = 0;
  long failures = 0;
  auto start = Clock::now();
  do {
    for (int i = 0; i < 1000; ++i, ++calls)
      host.dispatcher.dispatch("get_app_version", args,
                               [&](const Outcome& o) { failures += !o.ok(); });
  } while (seconds_since(start) < budget);
  report("get_app_version (synchronous)", calls, seconds_since(start));
  if (failures) std::printf("  %ld calls failed\n", failures);
}

// One call at a time: the time from dispatch to the answer on the calling thread.
void async_one_at_a_time(Host& host, const std::string& command, double budget) {
  std::mutex mutex;
  std::condition_variable answered;
  long calls = 0;
  long failures = 0;
  auto start = Clock::now();
  do {
    bool done = false;
    host.dispatcher.dispatch(command, Json::object(), [&](const Outcome& o) {
      std::lock_guard lock(mutex);
      failures += !o.ok();
      done = true;
      answered.notify_one();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    ++calls;
  } while (seconds_since(start) < budget);
  report((command + " (asynchronous, one in flight)").c_str(), calls, seconds_since(start));
  if (failures) std::printf("  %ld calls failed\n", failures);
}

// Batches of calls in flight at once, as a busy page would issue them.
void async_batches(Host& host, const std::string& command, int batch, double budget) {
  std::atomic<long> failures = 0;
  long calls = 0;
  auto start = Clock::now();
  do {
    for (int i = 0; i < batch; ++i, ++calls)
      host.dispatcher.dispatch(command, Json::object(),
                               [&](const Outcome& o) { failures += !o.ok(); });
    host.runtime.wait_idle();
  } while (seconds_since(start) < budget);
  std::string what = command + " (asynchronous, " + std::to_string(batch) + " in flight)";
  report(what.c_str(), calls, seconds_since(start));
  if (failures) std::printf("  %ld calls failed\n", failures.load());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "get_claude_md";
  const double budget = argc > 2 ? std::atof(argv[2]) : 2.0;

  std::string home = (std::filesystem::temp_directory_path() / "varno-bench-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;

  Host host(home);
  sync_calls(host, budget);
  async_one_at_a_time(host, command, budget);
  async_batches(host, command, 100, budget);
  async_batches(host, command, 1000, budget);
  std::printf("worker threads started: %zu\n", host.runtime.thread_count());

  std::filesystem::remove_all(home);
  return 0;
}

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/mock-service/demo_data.hpp"
#include "tools/mock-service/reply.hpp"

namespace mock {

// Everything the connections share: the scripted rules, the request log and the demo
// data, behind one lock.
class MockState {
 public:
  explicit MockState(DemoOptions demo) : demo_options_(demo), demo_(demo) {}

  // Answers one request: the control API under /__mock/, else the newest matching
  // scripted rule, else the demo data.
  Reply handle(const RecordedRequest& request);

  // Blocks a stalled connection until release() or the timeout; true when released.
  bool wait_for_release(std::uint64_t since_generation, int timeout_ms);
  std::uint64_t release_generation();

 private:
  struct Rule {
    std::optional<std::string> method;
    std::string path;
    Reply reply;
    std::optional<int> times;
  };

  Reply control(const RecordedRequest& request);
  Reply add_rules(const std::string& body);
  std::optional<Reply> take_scripted(const RecordedRequest& request);
  void release();

  std::mutex mutex_;
  std::condition_variable released_;
  std::uint64_t release_generation_ = 0;
  std::vector<Rule> rules_;
  std::vector<RecordedRequest> requests_;
  DemoOptions demo_options_;
  DemoData demo_;
};

}  // namespace mock

#pragma once

#include <string>

#include "core/child_process.hpp"
#include "core/outcome.hpp"

namespace varno::testing {

// A mock-service process on a free loopback port, stopped when the object goes away.
// The control calls go through their own plain libcurl requests, not the code under test.
class MockService {
 public:
  MockService();

  const std::string& url() const { return url_; }
  unsigned port() const { return port_; }

  void script(const Json& rules);  // one rule or an array, as POST /__mock/script takes
  Json requests();                 // the recorded requests, oldest first
  void release();                  // ends every stalled request

 private:
  Json control(const char* method, const std::string& path, const std::string& body);

  ChildProcess child_;
  std::string url_;
  unsigned port_ = 0;
};

// A loopback port that nothing listens on (it was bound, then closed).
unsigned closed_port();

}  // namespace varno::testing

#pragma once

#include "tests/unit/support/temp_home.hpp"
#include "tests/unit/support/test_host.hpp"

namespace varno::testing {

// A host with an empty queue and a shell that writes down what it was asked.
struct IntakeFixture {
  TempHome home;
  TestHost test_host{home.places()};
  NullShell& shell = test_host.shell;
  PendingDeepLinks& links = test_host.parts.deep_links;
  HostHandle& host = test_host.parts.handle;
};

}  // namespace varno::testing

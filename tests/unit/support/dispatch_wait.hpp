#pragma once

#include <functional>
#include <string_view>

#include "core/outcome.hpp"
#include "host/dispatcher.hpp"

namespace varno::testing {

// Asks with a reply and blocks until the answer arrives, from whichever thread.
Outcome wait_for_answer(const std::function<void(Reply)>& ask);

// Dispatches one page call and blocks until its answer arrives, from whichever thread.
Outcome dispatch_and_wait(Dispatcher& dispatcher, std::string_view name, const Json& args);

}  // namespace varno::testing

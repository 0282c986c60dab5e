#pragma once

#include <functional>

#include "core/outcome.hpp"

namespace varno {

// Receives one call's answer. For asynchronous commands it runs on a worker thread;
// the shell that owns the page moves it to its UI thread.
using Reply = std::function<void(const Outcome&)>;

}  // namespace varno

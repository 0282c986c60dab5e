#pragma once

#include <functional>
#include <string>

#include "core/outcome.hpp"

namespace varno {

// Receives one call's answer. For asynchronous commands it runs on a worker thread;
// the shell that owns the page moves it to its UI thread.
using Reply = std::function<void(const Outcome&)>;

// The answer as the page receives it: the text of one JSON object, {"ok": value} or
// {"err": text}, with the caller's "id" beside it when given; keys in the order json_text
// writes them. Written around the value rather than copied into a new object, so a large
// answer is never held twice.
inline std::string reply_text(const Outcome& outcome, const Json* id = nullptr) {
  const std::string id_member = id ? "\"id\":" + json_text(*id) : "";
  if (!outcome) return "{\"err\":" + json_text(outcome.error()) + (id ? "," + id_member : "") + "}";
  return "{" + (id ? id_member + "," : "") + "\"ok\":" + json_text(outcome.value()) + "}";
}

}  // namespace varno

#pragma once

#include <string>
#include <utility>

#include "core/json.hpp"

namespace varno {

// What every command body answers: a JSON result or an error text for the page.
class Outcome {
 public:
  static Outcome success(Json value = nullptr) { return Outcome(true, std::move(value), {}); }
  static Outcome failure(std::string error) { return Outcome(false, nullptr, std::move(error)); }

  bool ok() const { return ok_; }
  const Json& value() const { return value_; }
  const std::string& error() const { return error_; }

  // The answer as one JSON object: {"ok": value} or {"err": text}.
  Json to_reply() const { return ok_ ? Json{{"ok", value_}} : Json{{"err", error_}}; }

 private:
  Outcome(bool ok, Json value, std::string error)
      : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}
  bool ok_;
  Json value_;
  std::string error_;
};

}  // namespace varno

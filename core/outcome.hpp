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

  // The answer as the text of one JSON object, {"ok": value} or {"err": text}, with the
  // caller's "id" beside it when given; keys in the order json_text writes them. Written
  // around the value rather than copied into a new object, so a large answer is never held
  // twice.
  std::string reply_text(const Json* id = nullptr) const;

 private:
  Outcome(bool ok, Json value, std::string error)
      : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}
  bool ok_;
  Json value_;
  std::string error_;
};

}  // namespace varno

#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace varno {

// Why something failed. `message` is the text the user reads; when the operating system
// reported the failure, `os_code` is its errno value and the message its description
// ("No such file or directory (os error 2)", see os_failure).
struct Error {
  std::string message;
  int os_code = 0;
};

template <class T>
class Result;

namespace result_detail {
// What a Result<T> takes as its value: anything a T is made from but an Error or a Result.
template <class U, class T>
concept ValueOf = std::constructible_from<T, U> && !std::same_as<std::remove_cvref_t<U>, Error> &&
                  !std::same_as<std::remove_cvref_t<U>, Result<T>>;
}  // namespace result_detail

// The one way the host's functions fail: a value, or the Error in its place. A small
// stand-in for std::expected, which not every compiler the project is built with has.
template <class T>
class Result {
 public:
  template <result_detail::ValueOf<T> U = T>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  static Result success(T value = T()) { return Result(std::move(value)); }
  static Result failure(std::string message) { return Error{std::move(message)}; }
  static Result failure(Error error) { return error; }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value of a success; reading it from a failure throws std::bad_variant_access.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // What a failure holds, whole (to pass it on) or as the text the user reads.
  const Error& reason() const { return std::get<1>(state_); }
  const std::string& error() const { return reason().message; }

 private:
  std::variant<T, Error> state_;
};

// Success with nothing to answer, or the Error.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  static Result success() { return {}; }
  static Result failure(std::string message) { return Error{std::move(message)}; }
  static Result failure(Error error) { return error; }

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  const Error& reason() const { return error_.value(); }
  const std::string& error() const { return reason().message; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

}  // namespace varno

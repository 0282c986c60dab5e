#pragma once

// Strict conversion of the page's argument object into a body's typed parameters. The
// declared keys are matched against the body's signature when the table is compiled, so
// a body can only receive what its declaration converts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/outcome.hpp"

namespace varno {

enum class ArgType {
  String,       // a JSON string: std::string
  Path,         // a JSON string naming a file, a folder or an address, without a NUL: std::string
  Port,         // an integer from 0 to 65535: std::uint16_t
  Int64,        // an integer that fits a signed 64-bit value: std::int64_t
  StringArray,  // an array whose every element is a string: std::vector<std::string>
  Any,          // any JSON value, null included: Json
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;

  bool operator==(const ArgSpec&) const = default;
};

// A declared key: optional when the argument may be absent or null (the body takes a
// std::optional), a path when its text reaches a system call or another program as a
// name. A NUL would cut such a name short there, so a path holding one is refused for
// every command that declares it, before anything runs.
template <bool Optional, bool Path>
struct DeclaredKey {
  std::string_view key;
};
using OptionalKey = DeclaredKey<true, false>;
using PathKey = DeclaredKey<false, true>;
constexpr OptionalKey optional(std::string_view key) { return {key}; }
constexpr PathKey path_arg(std::string_view key) { return {key}; }
constexpr DeclaredKey<true, true> optional(PathKey key) { return {key.key}; }

// The answer to a path argument holding a NUL.
inline constexpr std::string_view kNulInPathError =
    "Invalid path: it must not contain a NUL character";

// The types a body may take from the page, and how each is converted.
template <class T>
struct PageArg;
template <>
struct PageArg<std::string> {
  static constexpr ArgType type = ArgType::String;
  static std::optional<std::string> from(const Json& v);
};
template <>
struct PageArg<std::uint16_t> {
  static constexpr ArgType type = ArgType::Port;
  static std::optional<std::uint16_t> from(const Json& v);
};
template <>
struct PageArg<std::int64_t> {
  static constexpr ArgType type = ArgType::Int64;
  static std::optional<std::int64_t> from(const Json& v);
};
template <>
struct PageArg<std::vector<std::string>> {
  static constexpr ArgType type = ArgType::StringArray;
  static std::optional<std::vector<std::string>> from(const Json& v);
};
template <>
struct PageArg<Json> {
  static constexpr ArgType type = ArgType::Any;
  static std::optional<Json> from(const Json& v) { return v; }
};

namespace args_detail {

template <class T>
struct Optional : std::false_type {
  using Value = T;
};
template <class T>
struct Optional<std::optional<T>> : std::true_type {
  using Value = T;
};

template <class T>
concept Convertible = requires(const Json& v) { PageArg<T>::from(v); };

// The page's value for a declared key: nullptr when the key is absent, or null for any
// type but Any (which takes null as a value).
const Json* given(const Json& args, const ArgSpec& declared);

std::string not_an_object(std::string_view command);
std::string missing_key(std::string_view command, std::string_view key);
std::string wrong_type(std::string_view command, const ArgSpec& declared, const Json& value);
bool refused_path(const ArgSpec& declared, const std::string& value);

template <class Param>
bool convert_one(std::string_view command, const ArgSpec& declared, const Json& args,
                 std::optional<Param>& out, std::string& error) {
  using Value = typename Optional<Param>::Value;
  const Json* v = given(args, declared);
  if (!v) {
    if constexpr (Optional<Param>::value) {
      out.emplace(std::nullopt);
      return true;
    } else {
      error = missing_key(command, declared.key);
      return false;
    }
  }
  auto converted = PageArg<Value>::from(*v);
  if (!converted) {
    error = wrong_type(command, declared, *v);
    return false;
  }
  if constexpr (std::is_same_v<Value, std::string>) {
    if (refused_path(declared, *converted)) {
      error = kNulInPathError;
      return false;
    }
  }
  out.emplace(std::move(*converted));
  return true;
}

template <class... Params, std::size_t... I>
std::variant<std::tuple<Params...>, std::string> convert_all(
    [[maybe_unused]] std::string_view command,
    [[maybe_unused]] const std::vector<ArgSpec>& declared_args, [[maybe_unused]] const Json& args,
    std::index_sequence<I...>) {
  std::tuple<std::optional<Params>...> parts;
  std::string error;
  // In declaration order; the first failing key answers.
  if (!(convert_one(command, declared_args[I], args, std::get<I>(parts), error) && ...)) return error;
  return std::tuple<Params...>(std::move(*std::get<I>(parts))...);
}

}  // namespace args_detail

// Converts the page's argument object for `command`, one declared key per parameter, in
// order; on failure answers the error text, which names the key and the command. Extra
// keys are ignored and a null argument object counts as an empty one.
template <class... Params>
std::variant<std::tuple<Params...>, std::string> convert_args(
    std::string_view command, const std::vector<ArgSpec>& declared_args, const Json& args) {
  if (!args.is_null() && !args.is_object()) return args_detail::not_an_object(command);
  return args_detail::convert_all<Params...>(command, declared_args, args,
                                             std::index_sequence_for<Params...>());
}

// What a context supplies to a body's leading parameters (the host handle for commands,
// say); specialised by each kind of table.
template <class Context, class Param>
struct Supplies : std::false_type {};

// A body bound to its declared keys. `convert` checks the page's arguments and answers
// the body's call, ready to run, or the error text; nothing of the body runs before.
template <class Context, class Result>
struct Binding {
  using Call = std::function<Result(Context&)>;
  using Converted = std::variant<Call, std::string>;

  std::vector<ArgSpec> args;
  Converted (*convert_)(std::string_view name, const std::vector<ArgSpec>& args, const Json& given);

  Converted convert(std::string_view name, const Json& given) const {
    return convert_(name, args, given);
  }
};

namespace args_detail {

template <class F>
struct Signature;
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Result = R;
  using Params = std::tuple<P...>;
};

template <class Key>
struct KeyKind {
  static constexpr bool optional = false;
  static constexpr bool path = false;
};
template <bool Optional, bool Path>
struct KeyKind<DeclaredKey<Optional, Path>> {
  static constexpr bool optional = Optional;
  static constexpr bool path = Path;
};

template <class Key>
constexpr bool is_optional_key = KeyKind<Key>::optional;
template <class Key>
constexpr bool is_path_key = KeyKind<Key>::path;

inline std::string_view key_name(std::string_view key) { return key; }
template <bool Optional, bool Path>
std::string_view key_name(DeclaredKey<Optional, Path> key) {
  return key.key;
}

template <class Context, auto Body, class Result>
struct Shape {
  using Params = typename Signature<decltype(Body)>::Params;
  static constexpr std::size_t param_count = std::tuple_size_v<Params>;

  template <std::size_t I>
  using Param = std::tuple_element_t<I, Params>;

  // The body's leading parameters that the context supplies; the rest come from the page.
  static constexpr std::size_t supplied = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      std::size_t n = 0;
      bool leading = true;
      ((leading = leading && Supplies<Context, Param<I>>::value, n += leading ? 1 : 0), ...);
      return n;
    }(std::make_index_sequence<param_count>());
  }();
  static constexpr std::size_t page_count = param_count - supplied;

  template <std::size_t I>
  using PageParam = std::remove_cvref_t<Param<supplied + I>>;

  template <std::size_t I>
  using PageValue = typename Optional<PageParam<I>>::Value;

  template <class... Keys, std::size_t... I>
  static std::vector<ArgSpec> declared_args(std::index_sequence<I...>, Keys... keys) {
    static_assert((Convertible<PageValue<I>> && ...),
                  "a body takes from the page only std::string, std::uint16_t (a port), "
                  "std::int64_t, std::vector<std::string> or Json, each optionally wrapped in "
                  "std::optional");
    static_assert(((is_optional_key<Keys> == Optional<PageParam<I>>::value) && ...),
                  "optional(\"key\") declares exactly the body's std::optional parameters");
    static_assert(((!is_path_key<Keys> || std::is_same_v<PageValue<I>, std::string>) && ...),
                  "path_arg(\"key\") declares only std::string parameters");
    return {ArgSpec{key_name(keys), is_path_key<Keys> ? ArgType::Path : PageArg<PageValue<I>>::type,
                    is_optional_key<Keys>}...};
  }

  template <std::size_t... S, std::size_t... I, class Values>
  static Result call([[maybe_unused]] Context& context, [[maybe_unused]] const Values& values,
                     std::index_sequence<S...>,
                     std::index_sequence<I...>) {
    using BodyResult = typename Signature<decltype(Body)>::Result;
    if constexpr (std::is_same_v<BodyResult, Result>)
      return Body(Supplies<Context, Param<S>>::from(context)..., std::get<I>(values)...);
    else
      return Result::success(Body(Supplies<Context, Param<S>>::from(context)..., std::get<I>(values)...));
  }

  template <std::size_t... I>
  static typename Binding<Context, Result>::Converted convert(std::string_view name,
                                                              const std::vector<ArgSpec>& args,
                                                              const Json& given,
                                                              std::index_sequence<I...>) {
    auto converted = convert_args<PageParam<I>...>(name, args, given);
    if (auto* error = std::get_if<std::string>(&converted)) return std::move(*error);
    return typename Binding<Context, Result>::Call(
        [values = std::get<0>(std::move(converted))](Context& context) {
          return call(context, values, std::make_index_sequence<supplied>(),
                      std::index_sequence<I...>());
        });
  }
};

}  // namespace args_detail

// Binds `Body` to the page keys of its parameters after those the context supplies:
// a plain key for each required parameter, optional("key") for each std::optional one,
// path_arg("key") (or optional(path_arg("key"))) for a text that names a file, a folder or
// an address.
template <class Context, class Result, auto Body, class... Keys>
Binding<Context, Result> bind_body(Keys... keys) {
  using Shape = args_detail::Shape<Context, Body, Result>;
  static_assert(sizeof...(Keys) == Shape::page_count,
                "declare exactly one key for each parameter the body takes from the page");
  if constexpr (sizeof...(Keys) == Shape::page_count) {
    return {Shape::declared_args(std::make_index_sequence<Shape::page_count>(), keys...),
            [](std::string_view name, const std::vector<ArgSpec>& args, const Json& given) {
              return Shape::convert(name, args, given,
                                    std::make_index_sequence<Shape::page_count>());
            }};
  } else {
    return {};  // unreachable: the assertion above already failed
  }
}

}  // namespace varno

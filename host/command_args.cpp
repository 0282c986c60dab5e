/*
 * Converts JSON arguments from the page into typed values and words the errors for those that do
 * not fit. A value is looked up by its declared key, converted by the specialisation for its type
 * and, for strings, checked against the path rule. An empty conversion result means a mismatch,
 * which the caller turns into the error text.
 */
#include "host/command_args.hpp"

#include <cstdint>
#include <limits>

namespace varno {

namespace {

// Completes "expected ..." in the type error. Path shares the string wording because its NUL rule
// has an error text of its own.
std::string_view type_name(ArgType type) {
  switch (type) {
    case ArgType::String:
    case ArgType::Path: return "a string";
    case ArgType::Port: return "an integer from 0 to 65535";
    case ArgType::Int64: return "an integer that fits a signed 64-bit value";
    case ArgType::StringArray: return "an array of strings";
    case ArgType::Any: return "a JSON value";
  }
  return "";
}

}  // namespace

// Integers only: a number with a fraction or an exponent in its text was parsed as a
// float by the reader and is rejected here, even when its value is whole (1e3, 8787.0).
std::optional<std::uint16_t> PageArg<std::uint16_t>::from(const Json& v) {
  // The range is checked at 64 bits before narrowing; a cast first would turn 65536 into 0.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 65535)
    return static_cast<std::uint16_t>(v.get<std::uint64_t>());
  // A non-negative value can also be stored as signed, for example when built from a C++ int.
  if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
      v.get<std::int64_t>() <= 65535)
    return static_cast<std::uint16_t>(v.get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::int64_t> PageArg<std::int64_t>::from(const Json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> PageArg<std::string>::from(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

// One element of another type fails the whole array; an empty array gives an empty vector.
std::optional<std::vector<std::string>> PageArg<std::vector<std::string>>::from(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

namespace args_detail {

// The pointer refers into `args`, so it is valid only while that object lives unchanged. A null
// `args` makes each key absent.
const Json* given(const Json& args, const ArgSpec& declared) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(declared.key));
  if (it == args.end() || (it->is_null() && declared.type != ArgType::Any)) return nullptr;
  return &*it;
}

std::string not_an_object(std::string_view command) {
  return "invalid args for command " + std::string(command) + ": expected an object";
}

std::string missing_key(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: command " + std::string(command) + " missing required key " + std::string(key);
}

// The value is shown as JSON text, so the string "80" keeps its quotes and differs from the number
// 80.
std::string wrong_type(std::string_view command, const ArgSpec& declared, const Json& value) {
  return "invalid args `" + std::string(declared.key) + "` for command `" + std::string(command) +
         "`: expected " + std::string(type_name(declared.type)) + ", got " + value.dump();
}

bool refused_path(const ArgSpec& declared, const std::string& value) {
  // The search covers the full stored length, so a NUL in the middle is found.
  return declared.type == ArgType::Path && value.find('\0') != std::string::npos;
}

}  // namespace args_detail

}  // namespace varno

#include "host/command_args.hpp"

#include <stdexcept>

namespace varno {

namespace {

std::string_view type_name(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Port: return "an integer from 0 to 65535";
    case ArgType::Int64: return "an integer that fits a signed 64-bit value";
    case ArgType::StringArray: return "an array of strings";
    case ArgType::Any: return "a JSON value";
  }
  return "";
}

// Integers only: a number with a fraction or an exponent in its text was parsed as a
// float by the reader and is rejected here, even when its value is whole (1e3, 8787.0).
std::optional<CommandArgs::Value> convert(ArgType type, const Json& v) {
  switch (type) {
    case ArgType::String:
      if (v.is_string()) return v.get<std::string>();
      return std::nullopt;
    case ArgType::Port:
      if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 65535)
        return static_cast<std::uint16_t>(v.get<std::uint64_t>());
      if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
          v.get<std::int64_t>() <= 65535)
        return static_cast<std::uint16_t>(v.get<std::int64_t>());
      return std::nullopt;
    case ArgType::Int64:
      if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
      }
      if (v.is_number_integer()) return v.get<std::int64_t>();
      return std::nullopt;
    case ArgType::StringArray: {
      if (!v.is_array()) return std::nullopt;
      std::vector<std::string> out;
      for (const auto& e : v) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
      }
      return out;
    }
    case ArgType::Any:
      return v;
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandArgs, std::string> convert_args(std::string_view command,
                                                    const std::vector<ArgSpec>& declared_args,
                                                    const Json& args) {
  CommandArgs out;
  if (!args.is_null() && !args.is_object())
    return "invalid args for command " + std::string(command) + ": expected an object";
  for (const auto& arg : declared_args) {
    const bool present = args.is_object() && args.contains(arg.key);
    const Json& value = present ? args.at(std::string(arg.key)) : Json();
    // "Any" takes null as a value; for every other type null means "not given".
    if (!present || (value.is_null() && arg.type != ArgType::Any)) {
      if (arg.optional) continue;
      return "invalid args `" + std::string(arg.key) + "` for command `" + std::string(command) +
             "`: command " + std::string(command) + " missing required key " + std::string(arg.key);
    }
    auto converted = convert(arg.type, value);
    if (!converted)
      return "invalid args `" + std::string(arg.key) + "` for command `" + std::string(command) +
             "`: expected " + std::string(type_name(arg.type)) + ", got " + value.dump();
    out.set(arg.key, std::move(*converted));
  }
  return out;
}

const CommandArgs::Value* CommandArgs::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

const std::string& CommandArgs::str(std::string_view key) const {
  return std::get<std::string>(*find(key));
}

std::optional<std::string> CommandArgs::opt_str(std::string_view key) const {
  const Value* v = find(key);
  if (!v) return std::nullopt;
  return std::get<std::string>(*v);
}

std::uint16_t CommandArgs::port(std::string_view key) const {
  return std::get<std::uint16_t>(*find(key));
}

std::optional<std::uint16_t> CommandArgs::opt_port(std::string_view key) const {
  const Value* v = find(key);
  if (!v) return std::nullopt;
  return std::get<std::uint16_t>(*v);
}

std::int64_t CommandArgs::int64(std::string_view key) const {
  return std::get<std::int64_t>(*find(key));
}

const std::vector<std::string>& CommandArgs::strings(std::string_view key) const {
  return std::get<std::vector<std::string>>(*find(key));
}

const Json& CommandArgs::any(std::string_view key) const {
  return std::get<Json>(*find(key));
}

}  // namespace varno

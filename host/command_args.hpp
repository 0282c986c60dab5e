#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/outcome.hpp"

namespace varno {

enum class ArgType {
  String,       // a JSON string
  Port,         // an integer from 0 to 65535
  Int64,        // an integer that fits a signed 64-bit value
  StringArray,  // an array whose every element is a string
  Any,          // any JSON value, null included
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;
};

// The arguments of one call after strict conversion. Accessors are only called for
// keys the command declares, so a wrong key is a programming error, not a page error.
class CommandArgs {
 public:
  using Value = std::variant<std::string, std::uint16_t, std::int64_t, std::vector<std::string>, Json>;

  const std::string& str(std::string_view key) const;
  std::optional<std::string> opt_str(std::string_view key) const;
  std::uint16_t port(std::string_view key) const;
  std::optional<std::uint16_t> opt_port(std::string_view key) const;
  std::int64_t int64(std::string_view key) const;
  const std::vector<std::string>& strings(std::string_view key) const;
  const Json& any(std::string_view key) const;

  void set(std::string_view key, Value value) { values_.insert_or_assign(std::string(key), std::move(value)); }

 private:
  const Value* find(std::string_view key) const;
  std::map<std::string, Value, std::less<>> values_;
};

// Converts the page's argument object for a command; on failure answers the error
// text, which names the key and the command.
std::variant<CommandArgs, std::string> convert_args(std::string_view command,
                                                    const std::vector<ArgSpec>& declared_args,
                                                    const Json& args);

}  // namespace varno

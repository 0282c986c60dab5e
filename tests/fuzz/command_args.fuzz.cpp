// The dispatcher's front half on any input: the first line is a command name, the rest a
// JSON argument text. The name is looked up, and the arguments are converted for every
// command of the table. No body ever runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "host/command_table.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace varno;

// What strict conversion accepts, written from the argument rules rather than the code.
bool accepts(ArgType type, const Json& v) {
  switch (type) {
    case ArgType::String: return v.is_string();
    case ArgType::Path:
      return v.is_string() && v.get<std::string>().find('\0') == std::string::npos;
    case ArgType::Port: return v.is_number_integer() && v >= 0 && v <= 65535;
    case ArgType::Int64:
      return v.is_number_integer() &&
             (!v.is_number_unsigned() ||
              v.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int64_t>::max()});
    case ArgType::StringArray:
      return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); });
    case ArgType::Any: return true;
  }
  return false;
}

const Json* given(const Json& args, const ArgSpec& declared) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(declared.key));
  if (it == args.end() || (it->is_null() && declared.type != ArgType::Any)) return nullptr;
  return &*it;
}

// One declared argument converted alone, through the conversion every binding uses: the
// value a body of that parameter type receives.
template <class T>
void check_one(const Command& command, const ArgSpec& declared, const Json& args) {
  const Json* v = given(args, declared);
  if (declared.optional) {
    auto out = convert_args<std::optional<T>>(command.name, {declared}, args);
    const auto* value = std::get_if<std::tuple<std::optional<T>>>(&out);
    FUZZ_CHECK(value != nullptr);
    // The converted value is the given one, unchanged; absent or null is "not given".
    if (v) FUZZ_CHECK(std::get<0>(*value) && Json(*std::get<0>(*value)) == *v);
    else FUZZ_CHECK(!std::get<0>(*value));
    return;
  }
  FUZZ_CHECK(v != nullptr);
  auto out = convert_args<T>(command.name, {declared}, args);
  const auto* value = std::get_if<std::tuple<T>>(&out);
  FUZZ_CHECK(value != nullptr);
  FUZZ_CHECK(Json(std::get<0>(*value)) == *v);
}

void check_value(const Command& command, const ArgSpec& declared, const Json& args) {
  switch (declared.type) {
    case ArgType::String:
    case ArgType::Path: check_one<std::string>(command, declared, args); break;
    case ArgType::Port: check_one<std::uint16_t>(command, declared, args); break;
    case ArgType::Int64: check_one<std::int64_t>(command, declared, args); break;
    case ArgType::StringArray: check_one<std::vector<std::string>>(command, declared, args); break;
    case ArgType::Any: check_one<Json>(command, declared, args); break;
  }
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

void check_conversion(const Command& command, const Json& args) {
  bool expected = args.is_null() || args.is_object();
  for (const ArgSpec& declared : command.args()) {
    const Json* v = given(args, declared);
    if (!(v ? accepts(declared.type, *v) : declared.optional)) expected = false;
  }
  auto converted = command.convert(args);
  if (const auto* error = std::get_if<std::string>(&converted)) {
    FUZZ_CHECK(!expected);
    // Every refusal names the command, but a path's NUL, which has one text everywhere.
    FUZZ_CHECK(contains(*error, command.name) || *error == kNulInPathError);
    return;
  }
  FUZZ_CHECK(expected);
  for (const ArgSpec& declared : command.args()) check_value(command, declared, args);
}

void check_lookup(std::string_view name) {
  const Command* found = find_command(name);
  if (found) FUZZ_CHECK(found->name == name);
  const auto& table = command_table();
  bool listed = std::any_of(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  FUZZ_CHECK(listed == (found != nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\n');
  check_lookup(input.substr(0, cut));
  if (cut == std::string_view::npos) return 0;
  Json args = Json::parse(input.substr(cut + 1), nullptr, false);
  if (args.is_discarded()) return 0;
  // The same text once more: a transport that re-serialises the arguments (the served
  // page's socket) must not turn a rejected value into an accepted one, nor the reverse.
  Json again = Json::parse(args.dump());
  for (const Command& command : command_table()) {
    check_conversion(command, args);
    bool first = std::holds_alternative<std::string>(command.convert(args));
    bool second = std::holds_alternative<std::string>(command.convert(again));
    FUZZ_CHECK(first == second);
  }
  return 0;
}

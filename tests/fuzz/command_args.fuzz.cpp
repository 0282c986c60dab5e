// The dispatcher's front half on any input: the first line is a command name, the rest a
// JSON argument text. The name is looked up, and the arguments are converted for every
// command of the table. No body ever runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "host/command_table.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace varno;

// What strict conversion accepts, written from the argument rules rather than the code.
bool accepts(ArgType type, const Json& v) {
  switch (type) {
    case ArgType::String: return v.is_string();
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

// The converted value is the given one, unchanged.
void check_value(const CommandArgs& out, const ArgSpec& declared, const Json& v) {
  switch (declared.type) {
    case ArgType::String: FUZZ_CHECK(out.str(declared.key) == v.get<std::string>()); break;
    case ArgType::Port: FUZZ_CHECK(Json(out.port(declared.key)) == v); break;
    case ArgType::Int64: FUZZ_CHECK(Json(out.int64(declared.key)) == v); break;
    case ArgType::StringArray: FUZZ_CHECK(Json(out.strings(declared.key)) == v); break;
    case ArgType::Any: FUZZ_CHECK(out.any(declared.key) == v); break;
  }
}

void check_absent(const CommandArgs& out, const ArgSpec& declared) {
  FUZZ_CHECK(declared.optional);
  if (declared.type == ArgType::String) FUZZ_CHECK(!out.opt_str(declared.key));
  if (declared.type == ArgType::Port) FUZZ_CHECK(!out.opt_port(declared.key));
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

void check_conversion(const Command& command, const Json& args) {
  bool expected = args.is_null() || args.is_object();
  for (const ArgSpec& declared : command.args) {
    const Json* v = given(args, declared);
    if (!(v ? accepts(declared.type, *v) : declared.optional)) expected = false;
  }
  auto converted = convert_args(command.name, command.args, args);
  if (const auto* error = std::get_if<std::string>(&converted)) {
    FUZZ_CHECK(!expected);
    FUZZ_CHECK(contains(*error, command.name));
    return;
  }
  FUZZ_CHECK(expected);
  const auto& out = std::get<CommandArgs>(converted);
  for (const ArgSpec& declared : command.args) {
    if (const Json* v = given(args, declared))
      check_value(out, declared, *v);
    else
      check_absent(out, declared);
  }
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
    bool first = std::holds_alternative<CommandArgs>(convert_args(command.name, command.args, args));
    bool second = std::holds_alternative<CommandArgs>(convert_args(command.name, command.args, again));
    FUZZ_CHECK(first == second);
  }
  return 0;
}

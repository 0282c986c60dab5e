#include "core/json.hpp"

#include <vector>

namespace varno {

namespace {

// True when arrays and objects open more than `limit` deep, counted outside strings. Exact
// for JSON; on other text it may say anything, which the parse then refuses anyway.
bool nesting_exceeds(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

using Serializer = nlohmann::detail::serializer<Json>;

void open_container(const Json& value, std::string& out, Serializer& scalars,
                    std::vector<std::pair<const Json*, Json::const_iterator>>& open) {
  if (!value.is_structured()) {
    scalars.dump(value, false, false, 0);
  } else if (value.empty()) {
    out += value.is_object() ? "{}" : "[]";
  } else {
    out += value.is_object() ? '{' : '[';
    open.emplace_back(&value, value.cbegin());
  }
}

}  // namespace

std::optional<Json> parse_json(std::string_view text) {
  // The parser would take a NUL for the end of the input and answer what came before it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (nesting_exceeds(text, kMaxJsonDepth)) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string json_text(const Json& value) {
  std::string out;
  // Scalars and keys go through the library's own writer, containers through an explicit
  // stack of open ones: the same text as Json::dump without its recursion.
  Serializer scalars(nlohmann::detail::output_adapter<char>(out), ' ',
                     Json::error_handler_t::replace);
  Json key = std::string();
  std::vector<std::pair<const Json*, Json::const_iterator>> open;
  open_container(value, out, scalars, open);
  while (!open.empty()) {
    auto& [container, at] = open.back();
    if (at == container->cend()) {
      out += container->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (at != container->cbegin()) out += ',';
    if (container->is_object()) {
      key.get_ref<std::string&>() = at.key();
      scalars.dump(key, false, false, 0);
      out += ':';
    }
    const Json& item = *at;
    ++at;  // before the push below, which may move the stack
    open_container(item, out, scalars, open);
  }
  return out;
}

}  // namespace varno

#include "core/json.hpp"

#include <vector>

namespace varno {

namespace {

// The library's own tree builder, refusing (and so ending the read at once) the value that
// would open past kMaxJsonDepth or be one more than kMaxJsonValues. Counted as the text is
// read, so a refused text never becomes a tree of more values than that.
class BoundedTreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit BoundedTreeBuilder(Json& root) : Builder(root, /*allow_exceptions=*/false) {}

  bool null() { return one_more() && Builder::null(); }
  bool boolean(bool value) { return one_more() && Builder::boolean(value); }
  bool number_integer(number_integer_t value) {
    return one_more() && Builder::number_integer(value);
  }
  bool number_unsigned(number_unsigned_t value) {
    return one_more() && Builder::number_unsigned(value);
  }
  bool number_float(number_float_t value, const string_t& text) {
    return one_more() && Builder::number_float(value, text);
  }
  bool string(string_t& value) { return one_more() && Builder::string(value); }
  bool start_object(std::size_t size) { return one_deeper() && Builder::start_object(size); }
  bool end_object() {
    --depth_;
    return Builder::end_object();
  }
  bool start_array(std::size_t size) { return one_deeper() && Builder::start_array(size); }
  bool end_array() {
    --depth_;
    return Builder::end_array();
  }

 private:
  bool one_more() { return ++values_ <= kMaxJsonValues; }
  bool one_deeper() { return one_more() && ++depth_ <= kMaxJsonDepth; }

  std::size_t values_ = 0;
  std::size_t depth_ = 0;
};

// A scalar (or a key) as the library writes it, invalid UTF-8 replaced rather than thrown at.
void append_scalar(const Json& value, std::string& out) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void open_container(const Json& value, std::string& out,
                    std::vector<std::pair<const Json*, Json::const_iterator>>& open) {
  if (!value.is_structured()) {
    append_scalar(value, out);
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
  Json value;
  BoundedTreeBuilder builder(value);
  if (!Json::sax_parse(text.begin(), text.end(), &builder) || builder.is_errored())
    return std::nullopt;
  return value;
}

std::string json_text(const Json& value) {
  std::string out;
  // Scalars and keys go through the library's own writer, containers through an explicit
  // stack of open ones: the same text as Json::dump without its recursion.
  std::vector<std::pair<const Json*, Json::const_iterator>> open;
  open_container(value, out, open);
  while (!open.empty()) {
    auto& [container, at] = open.back();
    if (at == container->cend()) {
      out += container->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (at != container->cbegin()) out += ',';
    if (container->is_object()) {
      append_scalar(Json(at.key()), out);
      out += ':';
    }
    const Json& item = *at;
    ++at;  // before the push below, which may move the stack
    open_container(item, out, open);
  }
  return out;
}

}  // namespace varno

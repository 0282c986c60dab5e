/*
 * Turns Markdown into HTML with cmark-gfm's parser interface. Each call registers the extensions
 * if needed, attaches them to a fresh parser, feeds it the text, and renders the finished tree;
 * owning pointers release the C objects on every way out.
 */
#include "text/markdown_html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>

namespace varno {

namespace {

// UTF-8 validation acts while parsing and source positions while rendering, so the same options go
// to both.
constexpr int kOptions = CMARK_OPT_SAFE | CMARK_OPT_SOURCEPOS | CMARK_OPT_VALIDATE_UTF8;
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink"};

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct CharsFree {
  void operator()(char* text) const { std::free(text); }
};

// The library's extension registry is a process-wide list filled once; later lookups only read.
void register_extensions() {
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
}

}  // namespace

std::string markdown_to_html(std::string_view markdown) {
  register_extensions();
  std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(kOptions));
  for (const char* name : kExtensions)
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
  // The renderer needs the parser's extension list, so the parser must still be alive here. The
  // returned buffer is freed after its copy into the result.
  std::unique_ptr<char, CharsFree> html(cmark_render_html(
      document.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get())));
  return html.get();
}

Outcome render_markdown(const std::string& text) { return Outcome::success(markdown_to_html(text)); }

}  // namespace varno

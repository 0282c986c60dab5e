#pragma once

#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace varno {

// CommonMark with GitHub's tables, strikethrough and autolinks, as HTML. Raw HTML in the
// source is never rendered (the library writes a comment in its place) and unsafe link
// schemes get an empty target; every block element carries data-sourcepos="L:C-L:C"
// (1-based lines and byte columns of the source), which the page maps selections through.
// Links and images are left for the page to filter: it alone decides which become links.
std::string markdown_to_html(std::string_view markdown);

// The render_markdown command: {"ok": HTML text}.
Outcome render_markdown(const std::string& text);

}  // namespace varno

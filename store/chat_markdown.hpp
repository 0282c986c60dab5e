#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varno {

struct StoredMessage {
  std::string role;  // "user" or "assistant"
  std::string text;
  std::int64_t at;   // ms since the Unix epoch
};

// A chat as one Markdown file: per message a heading with who wrote it and when, in local
// time ("## You — 2026-12-16 10:15", "## Varno — …"), a blank line and the text as stored,
// with a blank line between messages.
std::string chat_markdown(const std::vector<StoredMessage>& messages);

}  // namespace varno

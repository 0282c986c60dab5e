/*
 * Renders stored messages as Markdown, one dated heading per message, in the order given; no
 * messages give an empty string.
 */
#include "store/chat_markdown.hpp"

#include <ctime>

namespace varno {

namespace {

std::string local_minute(std::int64_t at_ms) {
  // Whole seconds: 61999 ms becomes 61.
  std::time_t seconds = static_cast<std::time_t>(at_ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

std::string chat_markdown(const std::vector<StoredMessage>& messages) {
  std::string out;
  for (const auto& m : messages) {
    // The previous message already ended its line, so this leaves a blank one.
    if (!out.empty()) out += '\n';
    out += std::string("## ") + (m.role == "user" ? "You" : "Varno") + " \u2014 " +
           local_minute(m.at) + "\n\n" + m.text + "\n";
  }
  return out;
}

}  // namespace varno

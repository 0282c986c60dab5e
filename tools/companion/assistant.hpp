#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace varno::companion {

// One user message to answer, with what the chat needs to continue its conversation.
struct AssistantRequest {
  std::string chat_id;          // a UUID, also Claude Code's session id for this chat
  bool claude_session_started;  // an earlier message of this chat already ran Claude Code
  int turn;                     // 1 for the chat's first message
  std::string text;
};

struct AssistantAnswer {
  std::string markdown;
  bool claude_session_started;  // Claude Code now holds a session under the chat id
};

// The first `claude` on PATH, if any.
std::optional<std::filesystem::path> find_claude();

// Runs Claude Code in print mode in the current folder, continuing the chat's session,
// and answers its output. Blocks until Claude Code ends.
AssistantAnswer ask_claude(const std::filesystem::path& claude, const AssistantRequest& request);

// The labelled stand-in answer used when Claude Code is not installed: a short Markdown
// text with a heading, a list, a table and a code block drawn from the message.
std::string demo_reply(const AssistantRequest& request);

}  // namespace varno::companion

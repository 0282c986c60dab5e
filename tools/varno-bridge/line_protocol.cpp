/*
 * Turns input lines into host calls and writes the answers back as lines carrying the request's
 * id. handle_line picks the kind of request by key, deepLink before dialogAnswer before cmd, and
 * the three share one answer callback. Answers and events all end in LineWriter::write_text, whose
 * mutex lets one thread at a time call the writer.
 */
#include "tools/varno-bridge/line_protocol.hpp"

#include <iostream>

#include "core/json.hpp"
#include "host/deep_link_intake.hpp"
#include "host/shell/reply.hpp"

namespace varno {

void LineWriter::write(const Json& message) { write_text(json_text(message)); }

void LineWriter::write_text(const std::string& line) {
  std::lock_guard guard(mutex_);
  writer_(line);
}

void LineWriter::write_event(const std::string& event, const Json& payload) {
  write(Json{{"event", event}, {"payload", payload}});
}

void LineProtocolShell::notify(const Notification& n) {
  Json line{{"notification", {{"title", n.title}, {"body", n.body}, {"action", n.action}}}};
  // One write, so that lines of different threads never interleave.
  std::cerr << json_text(line) + "\n" << std::flush;
}

void LineProtocol::handle_line(const std::string& line) {
  // A blank line is skipped without an answer.
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  // A line that does not parse becomes null and so gets the same error, with a null id, as JSON
  // that is not an object.
  Json request = parse_json(line).value_or(nullptr);
  if (!request.is_object()) {
    out_.write(Json{{"id", nullptr}, {"err", "request line is not a JSON object"}});
    return;
  }
  Json id = request.value("id", Json());
  // Holds its own copy of id, because a command may finish after handle_line has returned. The
  // LineProtocol must outlive such calls.
  auto answer = [this, id](const Outcome& outcome) { out_.write_text(reply_text(outcome, &id)); };

  if (request.contains("deepLink")) {
    if (!request["deepLink"].is_string()) {
      answer(Outcome::failure("deepLink must be a string"));
      return;
    }
    queue_deep_link(platform_.host, request["deepLink"].get<std::string>());
    answer(Outcome::success());
    return;
  }
  if (request.contains("dialogAnswer")) {
    answer(dialogs_.answer(request["dialogAnswer"]));
    return;
  }
  if (!request.contains("cmd") || !request["cmd"].is_string()) {
    answer(Outcome::failure("request needs a string \"cmd\", \"deepLink\" or \"dialogAnswer\""));
    return;
  }
  dispatch_page_call(dispatcher_, platform_, request["cmd"].get<std::string>(),
                     request.value("args", Json::object()), answer);
}

}  // namespace varno

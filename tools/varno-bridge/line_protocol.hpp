#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "host/dispatcher.hpp"
#include "host/shell/shell.hpp"

namespace varno {

// The JSON-lines protocol of varno-bridge: one request a line in, one answer or event a
// line out. Output lines are written whole, whatever thread produces them.
class LineProtocol {
 public:
  using Writer = std::function<void(const std::string& line)>;

  LineProtocol(Dispatcher& dispatcher, HostHandle& host, Writer writer)
      : dispatcher_(dispatcher), host_(host), writer_(std::move(writer)) {}

  // Handles one input line: {"id", "cmd", "args"} or {"id", "deepLink"}.
  void handle_line(const std::string& line);

  void write_event(const std::string& event, const Json& payload);

 private:
  void write(const Json& message);

  Dispatcher& dispatcher_;
  HostHandle& host_;
  Writer writer_;
  std::mutex write_mutex_;
};

// Prints host events as protocol lines; there is no window to raise.
class LineProtocolShell : public Shell {
 public:
  void attach(LineProtocol* protocol) { protocol_ = protocol; }
  void emit(const std::string& event, const Json& payload) override {
    if (protocol_) protocol_->write_event(event, payload);
  }
  void raise_main_window() override {}

 private:
  LineProtocol* protocol_ = nullptr;
};

}  // namespace varno

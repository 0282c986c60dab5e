#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "host/dispatcher.hpp"
#include "host/platform_operations.hpp"
#include "host/shell/shell.hpp"
#include "tools/varno-bridge/scripted_dialogs.hpp"

namespace varno {

// Standard output of varno-bridge: every message is one whole line, whatever thread
// writes it.
class LineWriter {
 public:
  using Writer = std::function<void(const std::string& line)>;
  explicit LineWriter(Writer writer) : writer_(std::move(writer)) {}

  void write(const Json& message);
  void write_text(const std::string& line);
  void write_event(const std::string& event, const Json& payload);

 private:
  Writer writer_;
  std::mutex mutex_;
};

// The JSON-lines protocol of varno-bridge: one request a line in, one answer a line out.
class LineProtocol {
 public:
  LineProtocol(Dispatcher& dispatcher, PlatformContext& platform, ScriptedDialogs& dialogs,
               LineWriter& out)
      : dispatcher_(dispatcher), platform_(platform), dialogs_(dialogs), out_(out) {}

  // Handles one input line: {"id", "cmd", "args"}, {"id", "deepLink"} or
  // {"id", "dialogAnswer"}.
  void handle_line(const std::string& line);

 private:
  Dispatcher& dispatcher_;
  PlatformContext& platform_;
  ScriptedDialogs& dialogs_;
  LineWriter& out_;
};

// Prints host events as protocol lines and hands them to `also` (the served pages, if
// any); there is no window to raise, and quitting, presenting the window and notifications
// are only reported.
class LineProtocolShell : public Shell {
 public:
  using EventSink = std::function<void(const std::string& event, const Json& payload)>;
  explicit LineProtocolShell(LineWriter& out, EventSink also = {})
      : out_(out), also_(std::move(also)) {}

  void emit(const std::string& event, const Json& payload) override {
    out_.write_event(event, payload);
    if (also_) also_(event, payload);
  }
  void raise_main_window() override {}
  // There is no application to end: the line {"quit": true} tells the test it was asked to.
  void quit_app() override { out_.write(Json{{"quit", true}}); }
  void present_main_window() override { out_.write(Json{{"present", true}}); }
  // On standard error, so that the protocol's own lines stay as they are.
  void notify(const Notification& notification) override;

 private:
  LineWriter& out_;
  EventSink also_;
};

}  // namespace varno

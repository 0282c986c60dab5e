#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/places.hpp"
#include "host/composition.hpp"

namespace varno::testing {

// A shell without a window or an application: shows nothing and writes down every request
// the host makes of it, in order. Requests may come from any thread; read the records once
// the work that makes them is done.
class NullShell : public Shell {
 public:
  void emit(const std::string& event, const Json& payload) override;
  void raise_main_window() override;
  void quit_app() override;
  void notify(const Notification& n) override;
  void present_main_window() override;

  // "emit <event> <payload>" and "raise", in order.
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, Json>> emitted;
  std::vector<Notification> notifications;
  int quits = 0;
  int presents = 0;

 private:
  std::mutex lock_;
};

// Dialogs that answer at once, as a person would who picks "/chosen/folder" to open,
// cancels a save and dismisses a message; each request is written down.
class AnsweringDialogs : public Dialogs {
 public:
  void open(const Json& options, Reply reply) override;
  void save(const Json& options, Reply reply) override;
  void message(const std::string& text, const Json& options, Reply reply) override;

  // {"open"|"save", options} or {"message", {"text", "options"}}, in order.
  std::vector<std::pair<std::string, Json>> requests;
};

// The host as the programs build it (HostParts), on the null shell and the answering dialogs,
// for the user and the service `places` name.
struct TestHost {
  explicit TestHost(Places places) : parts(shell, dialogs, std::move(places)) {}

  // One page call, as the page makes it, answered when this returns.
  Outcome call(std::string_view name, const Json& args = Json::object());

  NullShell shell;
  AnsweringDialogs dialogs;
  HostParts parts;
};

}  // namespace varno::testing

#pragma once

#include <string_view>
#include <vector>

#include "core/outcome.hpp"
#include "host/command_args.hpp"
#include "host/host_handle.hpp"

namespace varno {

enum class Runs { Sync, Async };

// What the host hands to a body's leading parameters: the configuration, the user's and the
// service's places, the managed state and the window shell. They never appear among the
// page's arguments.
template <>
struct Supplies<HostHandle, const AppConfig&> : std::true_type {
  static const AppConfig& from(HostHandle& host) { return host.config; }
};
template <>
struct Supplies<HostHandle, const Places&> : std::true_type {
  static const Places& from(HostHandle& host) { return host.places; }
};
template <>
struct Supplies<HostHandle, ChannelState&> : std::true_type {
  static ChannelState& from(HostHandle& host) { return host.channel; }
};
template <>
struct Supplies<HostHandle, PendingDeepLinks&> : std::true_type {
  static PendingDeepLinks& from(HostHandle& host) { return host.deep_links; }
};
template <>
struct Supplies<HostHandle, Shell&> : std::true_type {
  static Shell& from(HostHandle& host) { return host.shell; }
};

template <>
struct Supplies<HostHandle, Store&> : std::true_type {
  static Store& from(HostHandle& host) { return host.store; }
};

using CommandBinding = Binding<HostHandle, Outcome>;

struct Command {
  std::string_view name;
  Runs runs;
  CommandBinding body;

  // The declared arguments: key, JSON type and whether it may be left out.
  const std::vector<ArgSpec>& args() const { return body.args; }

  // Strict conversion of the page's arguments: the body's call, ready to run, or the
  // error text naming the key and the command (a path holding a NUL is answered
  // kNulInPathError). No part of the body runs here.
  CommandBinding::Converted convert(const Json& args) const { return body.convert(name, args); }
};

// A table entry: the body's arguments are converted from the declared keys, one per
// parameter the body takes from the page, e.g.
//   bind<&list_articles>("list_articles", Runs::Async, "websiteId", optional("status"))
// and path_arg("key") for a text that names a file, a folder or an address.
// A key missing, left over, or optional where the parameter is not (or the reverse)
// does not compile. A body may answer Json, which is then its success value.
template <auto Body, class... Keys>
Command bind(std::string_view name, Runs runs, Keys... keys) {
  return {name, runs, bind_body<HostHandle, Outcome, Body>(keys...)};
}

// The one list of every command the page may call.
const std::vector<Command>& command_table();

// Exact, byte-for-byte lookup; nullptr for an unknown name.
const Command* find_command(const std::vector<Command>& table, std::string_view name);
const Command* find_command(std::string_view name);

}  // namespace varno

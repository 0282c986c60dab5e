#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

// Where the served page opens its bridge WebSocket.
inline constexpr std::string_view kBridgeSocketPath = "/__varno/bridge";

// Where the served page loads its bridge script from: the WebSocket transport, then the
// bridge scripts every page load is given. A file of the page's origin, so the page's content
// security policy lets it run; it holds no secret.
inline constexpr std::string_view kBridgeScriptPath = "/__varno/bridge.js";

// The file at kBridgeScriptPath.
std::string bridge_script_file();

// The <script> element that loads kBridgeScriptPath, carrying the transport's settings
// (socket path, token, service origin) in data- attributes.
std::string bridge_script_element(std::string_view token, std::string_view service_origin);

// `html` with `element` placed right after the opening <head> tag, so it runs before
// any of the page's own scripts; without a <head>, after the doctype (or first).
std::string insert_at_head_start(std::string_view html, std::string_view element);

// Whether a request's Host header names this server; anything else may be a foreign
// name resolved to loopback.
bool is_own_host(std::string_view host, std::uint16_t port);

// The value of `name` in the query of a request target, undecoded.
std::optional<std::string> query_param(std::string_view target, std::string_view name);

// Compares in time that does not depend on where the texts differ.
bool same_secret(std::string_view a, std::string_view b);

// 32 hexadecimal digits from the system's random source.
std::string random_token();

}  // namespace varno

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

// One file as compiled into the program (Brotli-compressed).
struct EmbeddedFile {
  const char* path;  // "/index.html"
  const unsigned char* data;
  std::size_t size;
};

struct EmbeddedBundle {
  const EmbeddedFile* files;
  std::size_t count;
};

// Generated at build time: the page (ui/) and the scripts every page load is given
// before its own (host/bridge/).
extern const EmbeddedBundle kPageFiles;
extern const EmbeddedBundle kBridgeScripts;

struct ServedFile {
  std::string content_type;
  std::string body;  // decompressed
};

// The file at `path` in the bundle, or nothing for an unknown path. For the page,
// "/" and "" mean "/index.html".
std::optional<ServedFile> find_file(const EmbeddedBundle& bundle, std::string_view path);

// The content security policy both servers of the page send with its files. Scripts, styles,
// fonts and images come from the page's own origin only: no inline script, event handler
// attribute, style attribute or eval. Connections go to the own origin (the served page's bridge
// socket) and to the chat channel on loopback, whatever its port. Nothing else is loaded.
inline constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self'; "
    "connect-src 'self' ws://127.0.0.1:*; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

inline std::optional<ServedFile> page_file(std::string_view path) {
  return find_file(kPageFiles, path.empty() || path == "/" ? "/index.html" : path);
}

// The scripts to install at document start, in order: the bridge object, then the
// link-click handler. The transport a shell defines must run before them.
std::string bridge_scripts();

// The content type that belongs to a file name's extension.
std::string content_type_for(std::string_view path);

}  // namespace varno

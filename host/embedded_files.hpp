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

inline std::optional<ServedFile> page_file(std::string_view path) {
  return find_file(kPageFiles, path.empty() || path == "/" ? "/index.html" : path);
}

// The scripts to install at document start, in order: the bridge object, then the
// link-click handler. The transport a shell defines must run before them.
std::string bridge_scripts();

// The content type that belongs to a file name's extension.
std::string content_type_for(std::string_view path);

}  // namespace varno

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

// One page file as compiled into the program (Brotli-compressed).
struct EmbeddedFile {
  const char* path;  // "/index.html"
  const unsigned char* data;
  std::size_t size;
};

struct PageFile {
  std::string content_type;
  std::string body;  // decompressed
};

// The page file served at `path` ("/" means "/index.html"), or nothing for an unknown path.
std::optional<PageFile> page_file(std::string_view path);

// The content type that belongs to a file name's extension.
std::string content_type_for(std::string_view path);

}  // namespace varno

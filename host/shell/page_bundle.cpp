/*
 * Serves files compiled into the program: a lookup by path finds the entry, decompresses its bytes
 * and pairs them with a content type taken from the extension. The same lookup supplies the two
 * scripts that are joined into the text run at document start.
 */
#include "host/shell/page_bundle.hpp"

#include <brotli/decode.h>

#include <stdexcept>

#include "shared/constants.hpp"

namespace varno {

namespace {

// The whole input is offered at once, so a decoder that asks for more has met truncated data,
// which throws just as damaged data does.
std::string decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out;
  std::size_t available_in = size;
  const uint8_t* next_in = data;
  // Starting from this value lets the loop make its first pass.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  char buffer[1 << 16];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof buffer;
    uint8_t* next_out = reinterpret_cast<uint8_t*>(buffer);
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // available_out now holds the unused room: with 65036 of 65536 bytes left, 500 are appended.
    out.append(buffer, sizeof buffer - available_out);
  }
  // Freed before the check, so the throw does not leak it.
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS)
    throw std::runtime_error("embedded page file is corrupt");
  return out;
}

}  // namespace

// The match is case-sensitive: "a.JS" falls through to the generic type.
std::string content_type_for(std::string_view path) {
  auto ends_with = [&](std::string_view ext) { return path.ends_with(ext); };
  if (ends_with(".html")) return "text/html; charset=utf-8";
  if (ends_with(".css")) return "text/css; charset=utf-8";
  if (ends_with(".js")) return "text/javascript; charset=utf-8";
  if (ends_with(".webp")) return "image/webp";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".woff2")) return "font/woff2";
  if (ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

// Paths must match exactly, and each hit decompresses the file anew.
std::optional<ServedFile> find_file(const EmbeddedBundle& bundle, std::string_view path) {
  for (std::size_t i = 0; i < bundle.count; ++i) {
    if (path == bundle.files[i].path)
      return ServedFile{content_type_for(path),
                        decompress(bundle.files[i].data, bundle.files[i].size)};
  }
  return std::nullopt;
}

std::string bridge_scripts() {
  // The link-click script is a function of the schemes the host opens: called here with them.
  std::string schemes;
  // Builds a JavaScript list without escaping: schemes a and b become "a", "b".
  for (std::string_view scheme : kOpenedLinkSchemes)
    schemes += (schemes.empty() ? "\"" : ", \"") + std::string(scheme) + "\"";
  return find_file(kBridgeScripts, "/bridge.js")->body + "\n" +
         find_file(kBridgeScripts, "/link_clicks.js")->body + "([" + schemes + "]);\n";
}

}  // namespace varno

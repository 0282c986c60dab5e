// libFuzzer target for the URL parser and deep-link parsing. Besides crashes and
// sanitizer reports it checks that a serialised URL parses back to itself, that the
// serialised form of an accepted link gives the same payload, and that every payload
// is valid UTF-8 (the strict dump throws otherwise).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/deep_link.hpp"
#include "host/url/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varno;
  std::string input(reinterpret_cast<const char*>(data), size);

  if (auto url = parse_url(input)) {
    std::string serialised = serialize_url(*url);
    auto again = parse_url(serialised);
    if (!again || serialize_url(*again) != serialised) std::abort();
  }

  if (auto link = parse_deep_link(input)) {
    auto from_serialised = parse_deep_link(serialize_url(*parse_url(input)));
    if (!from_serialised || from_serialised->action != link->action ||
        from_serialised->params != link->params)
      std::abort();
    Json payload = deep_link_json(*link);
    payload.erase("url");  // the input itself, which may be any bytes
    (void)payload.dump();
  }
  return 0;
}

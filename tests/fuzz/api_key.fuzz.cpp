// The key-file reader on any bytes, and the save/read round trip for any key.
#include "account/api_key.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/unicode_text.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace varno;

void check_reading(std::string_view bytes) {
  Result<std::string> got = read_api_key_from_text(bytes);
  if (!got) {
    FUZZ_CHECK(got.error() == kNoConfigError || got.error() == kKeyNotFoundError);
    FUZZ_CHECK((got.error() == kNoConfigError) == !is_valid_utf8(bytes));
    return;
  }
  const std::string& key = *got;
  FUZZ_CHECK(!key.empty());
  FUZZ_CHECK(is_valid_utf8(key));
  FUZZ_CHECK(key.find('\n') == std::string::npos);
  FUZZ_CHECK(bytes.find(key) != std::string_view::npos);
  FUZZ_CHECK(key.front() != '"' && key.back() != '"');
}

// A key comes back from the file saved for it unless the format cannot hold it: the file
// is one line and the reader strips quotes at both ends.
void check_round_trip(std::string_view bytes) {
  std::string key(bytes);
  if (key.empty() || !is_valid_utf8(key) || key.find('\n') != std::string::npos ||
      key.front() == '"' || key.back() == '"')
    return;
  Result<std::string> got = read_api_key_from_text(api_key_file_text(key));
  FUZZ_CHECK(got && *got == key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_reading(bytes);
  check_round_trip(bytes);
  return 0;
}

// Table entries whose declaration disagrees with the body. Each VARNO_CASE but the first
// must be refused by the compiler for its reason; ctest builds them one by one.
#include <cstdint>
#include <optional>
#include <string>

#include "host/command_table.hpp"

namespace varno {

Outcome list_items(const std::string& website_id, const std::optional<std::string>& status);
Outcome read_count(int count);

Command entry() {
#if VARNO_CASE == 0  // agrees: the one that must compile
  return bind<&list_items>("list_items", Runs::Async, "websiteId", optional("status"));
#elif VARNO_CASE == 1  // the body reads a key the declaration lacks
  return bind<&list_items>("list_items", Runs::Async, "websiteId");
#elif VARNO_CASE == 2  // a required key for a parameter that may be left out
  return bind<&list_items>("list_items", Runs::Async, "websiteId", "status");
#elif VARNO_CASE == 3  // a parameter type no page value converts to
  return bind<&read_count>("read_count", Runs::Async, "count");
#endif
}

}  // namespace varno

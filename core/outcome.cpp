/*
 * Builds the reply as JSON text: err precedes id, id precedes ok, and a null id is omitted.
 */
#include "core/outcome.hpp"

namespace varno {

std::string Outcome::reply_text(const Json* id) const {
  const std::string id_member = id ? "\"id\":" + json_text(*id) : "";
  if (!ok_) return "{\"err\":" + json_text(error_) + (id ? "," + id_member : "") + "}";
  return "{" + (id ? id_member + "," : "") + "\"ok\":" + json_text(value_) + "}";
}

}  // namespace varno

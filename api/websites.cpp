#include "api/websites.hpp"

#include "api/api_request.hpp"

namespace varno {

Outcome list_websites() { return api_get("/websites", kListBodyBytes); }

Outcome create_website(const std::string& name, const std::string& url,
                       const std::vector<std::string>& competitors) {
  return api_post("/websites", Json{{"name", name}, {"url", url}, {"competitors", competitors}});
}

Outcome get_brand_context_from_api(const std::string& website_id) {
  return api_get("/websites/" + website_id + "/brand-context");
}

Outcome get_account_info() { return api_get("/account", kListBodyBytes); }

}  // namespace varno

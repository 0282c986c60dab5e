/*
 * Supplies the path and, for create_website, the JSON body of each call, leaving key, address and
 * transfer to api_get and api_post.
 */
#include "api/websites.hpp"

#include "api/api_request.hpp"

namespace varno {

Outcome list_websites(const Places& places) { return api_get(places, "/websites", kListBodyBytes); }

Outcome create_website(const Places& places, const std::string& name, const std::string& url,
                       const std::vector<std::string>& competitors) {
  // An empty `competitors` is still sent, as an empty array.
  return api_post(places, "/websites",
                  Json{{"name", name}, {"url", url}, {"competitors", competitors}});
}

Outcome get_brand_context_from_api(const Places& places, const std::string& website_id) {
  return api_get(places, "/websites/" + website_id + "/brand-context");
}

Outcome get_account_info(const Places& places) {
  return api_get(places, "/account", kListBodyBytes);
}

}  // namespace varno

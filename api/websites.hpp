#pragma once

#include <string>
#include <vector>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// Thin wrappers over one API call each; the service's answer is returned unchanged.
Outcome list_websites(const Places& places);
Outcome create_website(const Places& places, const std::string& name, const std::string& url,
                       const std::vector<std::string>& competitors);
Outcome get_brand_context_from_api(const Places& places, const std::string& website_id);
Outcome get_account_info(const Places& places);

}  // namespace varno

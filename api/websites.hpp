#pragma once

#include <string>
#include <vector>

#include "core/outcome.hpp"

namespace varno {

// Thin wrappers over one API call each; the service's answer is returned unchanged.
Outcome list_websites();
Outcome create_website(const std::string& name, const std::string& url,
                       const std::vector<std::string>& competitors);
Outcome get_brand_context_from_api(const std::string& website_id);
Outcome get_account_info();

}  // namespace varno

#pragma once

#include <optional>
#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// The last 30 days' leaderboard of the website, unchanged; visibility_summary makes the
// answer of get_visibility_score from it (host/last_seen.hpp).
Outcome get_leaderboard(const Places& places, const std::string& website_id);
// The summary of one leaderboard answer. An entry is the company's own when its lower-cased
// company name contains the lower-cased `company_name` or is contained in it; the last
// such entry gives our mentions and rank, the others are competitors.
Json visibility_summary(const Json& leaderboard, const std::optional<std::string>& company_name);

// The website's opportunity list, unchanged.
Outcome get_opportunities(const Places& places, const std::string& website_id);

}  // namespace varno

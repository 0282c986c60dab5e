#pragma once

#include <optional>
#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"
#include "store/store.hpp"

namespace varno::last_seen {

// The service's listings as the page calls them, each keeping its last answer that holds
// `data` in the store, so that the page can show it while the service cannot be reached.
// An error answer or a failed request keeps what was kept before; a store that cannot be
// written costs the keeping, never the answer.
Outcome list_websites(const Places& places, Store& store);
// The summary of the website's leaderboard (api/visibility.hpp), kept when the leaderboard
// held `data`.
Outcome get_visibility_score(const Places& places, Store& store, const std::string& website_id,
                             const std::optional<std::string>& company_name);
Outcome get_opportunities(const Places& places, Store& store, const std::string& website_id);
// Only the unfiltered listing (no `status`) is kept: it is what any filter is a part of.
Outcome list_articles(const Places& places, Store& store, const std::string& website_id,
                      const std::optional<std::string>& status);

// Saves the API key (account/api_key.hpp), then forgets every kept answer: another key may be
// another account, whose page must not show the websites of the one before. The save's answer
// is the key's alone: a store that cannot be opened (it holds nothing that could be shown
// either) must never stop a sign-in.
Outcome save_api_key(const Places& places, Store& store, const std::string& key);

// The answer kept for `command` (one of the four above; all but list_websites per website):
// {"answer": the answer, "seenAt": ms} or null when none was kept.
Outcome get(Store& store, const std::string& command, const std::optional<std::string>& website_id);

}  // namespace varno::last_seen

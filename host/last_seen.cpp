/*
 * Wraps the service's listings so that a successful answer with data is also written to the store,
 * and reads such answers back later. Writer and reader build the store key with the same helper
 * from the command name and, where needed, the website id, so the two must stay in step. Saving a
 * new API key clears what was kept.
 */
#include "host/last_seen.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "api/articles.hpp"
#include "api/visibility.hpp"
#include "account/api_key.hpp"
#include "api/websites.hpp"

namespace varno::last_seen {

namespace {

constexpr std::string_view kWebsites = "list_websites";
constexpr std::string_view kVisibility = "get_visibility_score";
constexpr std::string_view kOpportunities = "get_opportunities";
constexpr std::string_view kArticles = "list_articles";
// `get` accepts only these names and `kWebsites`, so another listing kept per website must be
// added here to be readable.
constexpr std::array<std::string_view, 3> kPerWebsite = {kVisibility, kOpportunities, kArticles};

// Command names hold no "/", so the first one ends the name whatever the website id holds.
std::string key_of(std::string_view command, const std::optional<std::string>& website_id) {
  std::string key(command);
  // Website "w1" gives "get_opportunities/w1"; without an id the key is the bare command name.
  if (website_id) key += "/" + *website_id;
  return key;
}

bool holds_data(const Outcome& answer) {
  if (!answer.ok()) return false;
  const Json& value = answer.value();
  // An empty `data` array still counts as data; a missing or null one does not. `data` is looked
  // up only once it is known to exist.
  return value.is_object() && value.contains("data") && !value["data"].is_null();
}

// `kept` is what goes to the page for the service's answer `source`.
void keep_if_data(Store& store, const std::string& key, const Outcome& source, const Json& kept) {
  if (holds_data(source)) store.remember(key, json_text(kept));
}

Outcome keep(Store& store, const std::string& key, Outcome answer) {
  // The check comes first because `value()` is evaluated as an argument, before `keep_if_data`
  // could test the answer.
  if (answer.ok()) keep_if_data(store, key, answer, answer.value());
  return answer;
}

}  // namespace

Outcome save_api_key(const Places& places, Store& store, const std::string& key) {
  Outcome saved = varno::save_api_key(places, key);
  // A failed save leaves the kept answers in place.
  if (saved.ok()) store.forget_answers();
  return saved;
}

Outcome list_websites(const Places& places, Store& store) {
  return keep(store, key_of(kWebsites, std::nullopt), varno::list_websites(places));
}

Outcome get_visibility_score(const Places& places, Store& store, const std::string& website_id,
                             const std::optional<std::string>& company_name) {
  Outcome board = get_leaderboard(places, website_id);
  if (!board.ok()) return board;
  Outcome summary = Outcome::success(visibility_summary(board.value(), company_name));
  // The leaderboard decides whether to keep, but the summary is what is stored, so `get` returns
  // the shape the page received here.
  keep_if_data(store, key_of(kVisibility, website_id), board, summary.value());
  return summary;
}

Outcome get_opportunities(const Places& places, Store& store, const std::string& website_id) {
  return keep(store, key_of(kOpportunities, website_id),
              varno::get_opportunities(places, website_id));
}

Outcome list_articles(const Places& places, Store& store, const std::string& website_id,
                      const std::optional<std::string>& status) {
  Outcome answer = varno::list_articles(places, website_id, status);
  // The key carries no status, so keeping a filtered list would overwrite the full one.
  if (status) return answer;
  return keep(store, key_of(kArticles, website_id), answer);
}

Outcome get(Store& store, const std::string& command,
            const std::optional<std::string>& website_id) {
  const bool per_website =
      std::find(kPerWebsite.begin(), kPerWebsite.end(), command) != kPerWebsite.end();
  if (!per_website && command != kWebsites)
    return Outcome::failure("No answers of `" + command + "` are kept.");
  if (per_website && !website_id)
    return Outcome::failure("`" + command + "` is kept per website: give its websiteId.");
  // An id given with list_websites is dropped, since its answer is stored under the bare name.
  const auto kept = store.recall(key_of(command, per_website ? website_id : std::nullopt));
  // A kept text that no longer reads as JSON counts as nothing kept.
  const auto answer = kept ? parse_json(kept->json) : std::nullopt;
  // Past this line `kept` surely holds a value, because `answer` was parsed from it.
  if (!answer) return Outcome::success();
  return Outcome::success(Json{{"answer", *answer}, {"seenAt", kept->seen_at}});
}

}  // namespace varno::last_seen

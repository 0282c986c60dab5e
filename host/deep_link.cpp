/*
 * Turns a link's text into an action with its query parameters, or rejects it, and shapes an
 * accepted link as JSON.
 */
#include "host/deep_link.hpp"

#include <algorithm>

#include "core/app_config.hpp"
#include "core/url/form_urlencoded.hpp"
#include "core/url/url.hpp"

namespace varno {

std::optional<DeepLink> parse_deep_link(const std::string& url) {
  auto parsed = parse_url(url);
  const auto& schemes = app_config().deep_link_schemes;
  // `parsed` is tested first because its scheme and host can be read only when it holds a value.
  if (!parsed || std::ranges::find(schemes, parsed->scheme) == schemes.end() || !parsed->host ||
      parsed->host->empty())
    return std::nullopt;
  DeepLink link{*parsed->host, {}, url};
  // For `?a=1&a=2` the second pair overwrites the first, leaving `a` as "2".
  if (parsed->query) {
    for (auto& [name, value] : parse_form_urlencoded(*parsed->query))
      link.params.insert_or_assign(std::move(name), std::move(value));
  }
  return link;
}

Json deep_link_json(const DeepLink& link) {
  return Json{{"action", link.action}, {"params", link.params}, {"url", link.url}};
}

}  // namespace varno

#include "host/deep_link_intake.hpp"

#include "core/url/url.hpp"
#include "host/deep_link.hpp"

namespace varno {

bool with_pending_links(PendingDeepLinks& queue,
                        const std::function<void(std::vector<std::string>&)>& update) {
  std::lock_guard guard(queue.lock);
  if (queue.poisoned) return false;
  try {
    update(queue.urls);
  } catch (...) {
    queue.poisoned = true;
    throw;
  }
  return true;
}

void queue_deep_link(HostHandle& host, const std::string& url) {
  if (!parse_deep_link(url)) return;
  try {
    with_pending_links(host.deep_links, [&url](auto& urls) { urls.push_back(url); });
  } catch (...) {
    // Only an allocation can fail here. The link is lost, but the page is still told and
    // the window raised, as for a poisoned queue.
  }
  // The shell swallows its own failures.
  host.shell.emit("deep-link-signal", nullptr);
  host.shell.raise_main_window();
}

void intake_links(HostHandle& host, const std::vector<std::string>& links) {
  for (const auto& link : links)
    if (auto url = parse_url(link)) queue_deep_link(host, serialize_url(*url));
}

Json take_pending_deep_links(PendingDeepLinks& queue) {
  Json payloads = Json::array();
  with_pending_links(queue, [&payloads](auto& urls) {
    for (const auto& url : urls)
      if (auto link = parse_deep_link(url)) payloads.push_back(deep_link_json(*link));
    urls.clear();
  });
  return payloads;
}

}  // namespace varno

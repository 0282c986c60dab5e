/*
 * Decides the reply for a request and keeps what tests script and inspect. handle sends control
 * paths to control and logs the rest before looking for a scripted rule and then asking the demo
 * data. Rules, log, demo data and the release counter share one non-recursive mutex, so control
 * requests are passed on before handle locks it, and the control branches lock for themselves.
 * Stalled connections wait on a condition variable until the counter moves.
 */
#include "tools/mock-service/mock_state.hpp"

#include <chrono>

namespace mock {

using Json = nlohmann::json;

// The text must already be serialized JSON; it becomes the body unchecked.
Reply json_reply(int status, const std::string& json_text) {
  Reply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = json_text;
  return reply;
}

namespace {

constexpr std::string_view kControlPrefix = "/__mock/";

// Without a '?' find returns npos, and substr then yields the whole target. "/a?b=1" gives "/a".
std::string path_part(const std::string& target) { return target.substr(0, target.find('?')); }

// A rule path with a query must equal the whole target; one without matches any query.
bool path_matches(const std::string& rule_path, const std::string& target) {
  if (rule_path.find('?') != std::string::npos) return rule_path == target;
  return rule_path == path_part(target);
}

// Fields that are absent take the defaults given here. A field of the wrong type throws, which
// control turns into a 400 answer. When a rule has both "json" and "body", "json" wins.
Reply rule_reply(const Json& rule) {
  Reply reply;
  reply.status = rule.value("status", 200);
  // Tested with contains, so that an explicit null still counts and sends the body "null".
  if (rule.contains("json")) {
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = rule["json"].dump();
  } else if (rule.contains("body")) {
    reply.headers.emplace_back("Content-Type", rule.value("contentType", "text/plain"));
    reply.body = rule["body"].get<std::string>();
  }
  if (rule.contains("headers"))
    for (const auto& [name, value] : rule["headers"].items())
      reply.headers.emplace_back(name, value.get<std::string>());
  reply.delay_ms = rule.value("delayMs", 0);
  reply.stall = rule.value("stall", false);
  reply.truncate = rule.value("truncate", false);
  reply.endless = rule.value("endless", false);
  reply.drip_ms = rule.value("dripMs", 0);
  return reply;
}

// Headers become an array of [name, value] pairs instead of an object, which keeps their order and
// any repeated names.
Json request_json(const RecordedRequest& r) {
  Json headers = Json::array();
  for (const auto& [name, value] : r.headers) headers.push_back({name, value});
  return {{"method", r.method}, {"target", r.target}, {"headers", headers}, {"body", r.body}};
}

}  // namespace

Reply MockState::handle(const RecordedRequest& request) {
  if (request.target.starts_with(kControlPrefix)) return control(request);
  std::lock_guard lock(mutex_);
  // Logged before an answer is chosen, so requests that are then stalled or cut short show up in
  // the log too.
  requests_.push_back(request);
  if (auto scripted = take_scripted(request)) return *scripted;
  return demo_.answer(request);
}

// The caller must hold mutex_. The walk runs from the back, so a later rule hides an earlier one
// for the same path until its uses run out.
std::optional<Reply> MockState::take_scripted(const RecordedRequest& request) {
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (it->method && *it->method != request.method) continue;
    if (!path_matches(it->path, request.target)) continue;
    // Copied first, because the erase below destroys the rule and invalidates the iterator.
    Reply reply = it->reply;
    // A reverse iterator's base() lies one element further on, hence std::next. With three rules
    // the newest has base() at index 3, and std::next(it).base() is index 2, the rule itself. With
    // times 1 the count drops to 0 on the first use and the rule goes.
    if (it->times && --*it->times == 0) rules_.erase(std::next(it).base());
    return reply;
  }
  return std::nullopt;
}

Reply MockState::control(const RecordedRequest& request) {
  const std::string path = path_part(request.target);
  try {
    if (request.method == "POST" && path == "/__mock/script") return add_rules(request.body);
    if (request.method == "GET" && path == "/__mock/requests") {
      std::lock_guard lock(mutex_);
      Json list = Json::array();
      for (const auto& r : requests_) list.push_back(request_json(r));
      // Recorded bodies may hold bytes that are not UTF-8, on which a plain dump() throws. The
      // replace handler substitutes them, so the log can still be read.
      return json_reply(200, list.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    if (request.method == "POST" && path == "/__mock/reset") {
      std::lock_guard lock(mutex_);
      rules_.clear();
      requests_.clear();
      // A fresh DemoData also restarts its ids and device-code poll counts. Stalled connections
      // stay stalled, as the release counter is left alone.
      demo_ = DemoData(demo_options_);
      return json_reply(200, R"({"ok":true})");
    }
    if (request.method == "POST" && path == "/__mock/release") {
      release();
      return json_reply(200, R"({"ok":true})");
    }
  } catch (const std::exception& e) {
    return json_reply(400, Json{{"error", e.what()}}.dump());
  }
  return json_reply(404, R"({"error":"unknown control request"})");
}

// All rules are built before the lock is taken and the list is touched, so one bad entry in an
// array means that none is added. "path" is required: at() throws without it.
Reply MockState::add_rules(const std::string& body) {
  Json parsed = Json::parse(body);
  Json list = parsed.is_array() ? parsed : Json::array({parsed});
  std::vector<Rule> added;
  for (const auto& r : list) {
    Rule rule;
    if (r.contains("method")) rule.method = r["method"].get<std::string>();
    rule.path = r.at("path").get<std::string>();
    if (r.contains("times")) rule.times = r["times"].get<int>();
    rule.reply = rule_reply(r);
    added.push_back(std::move(rule));
  }
  std::lock_guard lock(mutex_);
  rules_.insert(rules_.end(), added.begin(), added.end());
  // The count covers all rules now stored, not just those added here.
  return json_reply(200, Json{{"ok", true}, {"rules", rules_.size()}}.dump());
}

void MockState::release() {
  {
    std::lock_guard lock(mutex_);
    // A counter needs no resetting, unlike a flag: connections that stall later compare against
    // the new value and wait for the next release.
    ++release_generation_;
  }
  released_.notify_all();
}

std::uint64_t MockState::release_generation() {
  std::lock_guard lock(mutex_);
  return release_generation_;
}

// since_generation must be read before the wait begins. If it was 3 and a release has since made
// it 4, the predicate already holds and the call returns true at once, so that release is not
// missed. The mutex is free while the thread sleeps, which lets other requests, the release among
// them, get through.
bool MockState::wait_for_release(std::uint64_t since_generation, int timeout_ms) {
  std::unique_lock lock(mutex_);
  return released_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [&] { return release_generation_ != since_generation; });
}

}  // namespace mock

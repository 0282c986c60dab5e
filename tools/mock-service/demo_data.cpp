/*
 * Imitates a web service by answering each recorded request from JSON fixtures that are parsed
 * once and then changed in memory. Requests under /api/v1/ must carry a bearer token and pass from
 * the general router to the site routes and on to the article routes, while device sign-in and the
 * update check are answered without one. Changes made by one request are visible to later ones for
 * as long as the object lives. The per-site collections share the same website ids as keys, and
 * one counter numbers new sites, comments and device codes.
 */
#include "tools/mock-service/demo_data.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace mock {

using Json = nlohmann::json;

namespace {

// Fixed text: nothing of the request is echoed into it.
constexpr const char* kDeviceApprovalPage =
    "<!doctype html><html><head><title>Varno demo sign-in</title></head><body>"
    "<h1>Varno demo sign-in</h1><p>This demo approves the device code by itself after a few "
    "seconds. Go back to the application; you can close this tab.</p></body></html>";

// The three sites differ in which names they carry: w1 has both companyName and name, w2 only
// name, and w3 only a url. This is a bare array because data_reply adds the "data" envelope when
// it is sent.
constexpr const char* kWebsites = R"([
  {"id": "w1", "companyName": "Acme", "name": "Acme Robotics", "url": "https://acme.example"},
  {"id": "w2", "name": "Globex Blog", "url": "https://globex.example"},
  {"id": "w3", "url": "https://initech.example"}
])";

// The "data" envelope is part of this text, so it is sent as it stands; passing it through
// data_reply would nest it twice. dev3 has no lastUsedAt, which gives clients a device without
// that field.
constexpr const char* kAccount = R"({"data": {
  "organization": {"name": "Acme Inc.", "plan": "Growth"},
  "devices": [
    {"id": "dev1", "name": "Demo MacBook", "isCurrent": true,
     "createdAt": "2025-01-15T09:30:00Z", "lastUsedAt": "2025-06-02T14:05:00Z"},
    {"id": "dev2", "name": "Office iMac", "isCurrent": false,
     "createdAt": "2024-11-03T08:00:00Z", "lastUsedAt": "2025-05-20T17:45:00Z"},
    {"id": "dev3", "name": "Old laptop", "isCurrent": false,
     "createdAt": "2024-09-12T12:00:00Z"}
  ]
}})";

// w1 has every field, w2 only brandTone and audiences as texts, w3 nothing.
constexpr const char* kBrandContexts = R"({
  "w1": {"brandName": "Acme", "tone": "Confident, practical, no hype",
         "audiences": [{"name": "Operations managers"}, {"name": "Warehouse leads"}],
         "competitors": ["Globex", "Initech"]},
  "w2": {"brandName": "Globex", "brandTone": "Friendly and plain-spoken",
         "audiences": ["Small businesses", "Agencies"], "competitors": []},
  "w3": {}
})";

// Each site's value is a whole response, with "data" and "meta" side by side, and is sent without
// another envelope. The mentions of w1 add up to its totalMentions (40 + 25 + 20 + 10 + 5 = 100);
// keep the two in step when editing.
constexpr const char* kLeaderboards = R"({
  "w1": {"data": [
           {"company": "Globex", "mentions": 40, "rank": 1},
           {"company": "Acme", "mentions": 25, "rank": 2},
           {"company": "Initech", "mentions": 20, "rank": 3},
           {"company": "Umbrella", "mentions": 10, "rank": 4},
           {"company": "Hooli", "mentions": 5, "rank": 5}],
         "meta": {"totalMentions": 100, "lastDays": 30}},
  "w2": {"data": [], "meta": {"totalMentions": 0, "lastDays": 30}},
  "w3": {"data": [], "meta": {"totalMentions": 0, "lastDays": 30}}
})";

// Each opportunity names its text by another member (prompt, title, topic), as the service's
// kinds of opportunity do; op3 has no competitors cited.
constexpr const char* kOpportunities = R"({
  "w1": [
    {"id": "op1", "prompt": "best warehouse robots for small teams", "score": 87,
     "competitorsCited": ["Globex"], "status": "open"},
    {"id": "op2", "prompt": "how much does warehouse automation cost", "score": 64,
     "competitorsCited": ["Globex", "Initech"], "status": "open"},
    {"id": "op3", "title": "Is a \"lights-out\" warehouse realistic in 2025?", "score": 41,
     "status": "open"},
    {"id": "op4", "topic": "robot safety standards", "score": 22, "competitorsCited": [],
     "status": "open"}
  ],
  "w2": [],
  "w3": []
})";

// Drafts and published articles for w1, one with a resolved and an open comment, one whose text
// is not ASCII (review offsets count JavaScript string positions).
constexpr const char* kArticles = R"({
  "w1": [
    {"id": "a1", "title": "How to choose a warehouse robot", "status": "draft",
     "content": "# How to choose a warehouse robot\n\nStart with the aisle width.\n\n## What to measure\n\n- Aisle width and turning space\n- Peak orders per hour\n- Shelf height\n\nA robot that cannot turn in your aisles is **no robot at all**.",
     "publishedUrl": null, "updatedAt": "2025-05-30T10:00:00Z",
     "comments": [
       {"id": "c1", "selectedText": "warehouse robot", "startOffset": 18, "endOffset": 33,
        "comment": "Name a model here.", "resolved": false},
       {"id": "c2", "selectedText": "aisle width", "startOffset": 50, "endOffset": 61,
        "comment": "Give the usual range in metres.", "resolved": true}]},
    {"id": "a2", "title": "Robots versus conveyors", "status": "published",
     "content": "# Robots versus conveyors\n\nBoth move boxes.",
     "publishedUrl": "https://acme.example/blog/robots-versus-conveyors",
     "updatedAt": "2025-04-11T08:00:00Z", "comments": []},
    {"id": "a3", "title": "Café logistics: naïve routing vs. smart fleets", "status": "draft",
     "content": "# Café logistics\n\nNaïve routing wastes 30 % of a shift — smart fleets 🤖 fix that.",
     "publishedUrl": null, "updatedAt": "2025-05-28T16:20:00Z", "comments": []},
    {"id": "a4", "title": "The true cost of warehouse automation", "status": "published",
     "content": "# The true cost of warehouse automation\n\nCount every cost before you buy.\n\n1. The robots\n2. The changes to the building\n   - charging points\n   - wider aisles\n3. Training\n\n| Item | Cost | Paid |\n|---|---:|---|\n| Robots | $$$ | once |\n| Training | $ | every year |\n\nThe yearly cost, in Python:\n\n    def yearly_cost(robots, staff):\n        if robots != 0:\n            return robots * 1200 + staff * 300\n\n        return staff * 300",
     "publishedUrl": "https://acme.example/blog/true-cost", "updatedAt": "2025-03-02T09:15:00Z",
     "comments": []},
    {"id": "a5", "title": "Five signs you have outgrown manual picking", "status": "draft",
     "content": "# Five signs you have outgrown manual picking\n\n1. Orders wait overnight.\n2. Errors climb in peak season.",
     "publishedUrl": null, "updatedAt": "2025-05-21T11:00:00Z", "comments": []}
  ],
  "w2": [],
  "w3": []
})";

// Finds the first header of that name, ignoring case as HTTP requires, or returns null. The
// pointer refers into `request` and is valid only as long as the request is.
const std::string* header(const RecordedRequest& request, const char* name) {
  for (const auto& [n, v] : request.headers)
    if (strcasecmp(n.c_str(), name) == 0) return &v;
  return nullptr;
}

// Returns the raw text of the first `name=` pair, without percent-decoding. In
// "status=draft&pageSize=2", asking for pageSize skips the first pair and yields "2". A missing
// parameter and one with an empty value both give "", so callers cannot tell them apart.
std::string query_value(const std::string& query, const std::string& name) {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(pos, end - pos);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    // Without an '&' left, end is the query's size, so pos moves one past it and the loop stops;
    // an empty query takes one pass.
    pos = end + 1;
  }
  return "";
}

Reply data_reply(int status, const Json& data) {
  return json_reply(status, Json{{"data", data}}.dump());
}
Reply error_reply(int status, const std::string& message) {
  return json_reply(status, Json{{"error", message}}.dump());
}
// Also used for a known path with an unsupported method, so clients see 404 there and not 405.
Reply not_found() { return error_reply(404, "Not found"); }

// Takes the article by value, so the erase touches a copy and the stored article keeps its
// comments. They are served only by the /comments route.
Json without_comments(Json article) {
  article.erase("comments");
  return article;
}

}  // namespace

// Json::parse throws on malformed text, so a typing mistake in a fixture shows up when the object
// is built, not at the first request. Later edits change these parsed members and leave the
// constants as they were.
DemoData::DemoData(DemoOptions options)
    : options_(std::move(options)),
      websites_(Json::parse(kWebsites)),
      account_(Json::parse(kAccount)),
      brand_contexts_(Json::parse(kBrandContexts)),
      leaderboards_(Json::parse(kLeaderboards)),
      opportunities_(Json::parse(kOpportunities)),
      articles_(Json::parse(kArticles)) {}

Reply DemoData::answer(const RecordedRequest& request) {
  const std::size_t q = request.target.find('?');
  // When there is no '?', q is npos and substr takes the whole target as the path.
  const std::string path = request.target.substr(0, q);
  const std::string query = q == std::string::npos ? "" : request.target.substr(q + 1);
  const std::string& method = request.method;

  if (path.starts_with("/api/v1/")) {
    const std::string* auth = header(request, "Authorization");
    // "Bearer " is 7 characters long, so a size of exactly 7 means the token is empty. Any
    // non-empty token passes. The check comes before routing, so an unknown /api/v1/ path without
    // a token gives 401, not 404.
    if (!auth || !auth->starts_with("Bearer ") || auth->size() == 7)
      return error_reply(401, "Unauthorized");
    // Cutting 7 of the prefix's 8 characters keeps its last slash: "/api/v1/account" becomes
    // "/account", the form api compares with.
    return api(method, path.substr(7), query, request.body);
  }
  if (method == "POST" && path == "/api/auth/device") {
    const std::string* host = header(request, "Host");
    // The verification link is built from the Host the client used, so it leads back to this same
    // server and port.
    return create_device_code("http://" + (host ? *host : std::string("127.0.0.1")));
  }
  if (method == "GET" && path == "/auth/device") {
    // The page the application opens in the browser for a device sign-in.
    Reply reply{.status = 200, .headers = {{"Content-Type", "text/html; charset=utf-8"}},
                .body = kDeviceApprovalPage};
    return reply;
  }
  if (method == "GET" && path == "/api/auth/device/poll")
    return poll_device_code(query_value(query, "code"));
  if (method == "GET" && path == "/api/desktop/latest") {
    const std::string current = query_value(query, "current");
    if (current.empty()) return error_reply(400, "current is required");
    // An update is reported whenever the two version texts differ; they are not ordered, so a
    // newer current version also counts as different.
    return json_reply(200, Json{{"updateAvailable", current != options_.latest_version},
                                {"version", options_.latest_version}}
                               .dump());
  }
  return not_found();
}

Reply DemoData::api(const std::string& method, const std::string& path, const std::string& query,
                    const std::string& body) {
  if (path == "/account") return method == "GET" ? json_reply(200, account_.dump()) : not_found();
  if (path == "/websites") {
    if (method == "GET") return data_reply(200, websites_);
    if (method != "POST") return not_found();
    // With exceptions switched off, malformed JSON yields a discarded value that is not an object,
    // so it ends in the 422 below. is_object has to be tested first because value() throws on
    // anything else; a missing member becomes null and fails is_string.
    Json input = Json::parse(body, nullptr, false);
    if (!input.is_object() || !input.value("name", Json()).is_string() ||
        !input.value("url", Json()).is_string())
      return error_reply(422, "name and url are required");
    const std::string id = "site-" + std::to_string(next_id_++);
    Json website = {{"id", id},
                    {"name", input["name"]},
                    {"url", input["url"]},
                    {"competitors", input.value("competitors", Json::array())}};
    websites_.push_back(website);
    // A new site needs an entry in all four collections: brand_contexts_ decides whether the id is
    // known, and the other lookups rely on finding a value of the right shape under it.
    brand_contexts_[id] = Json::object();
    leaderboards_[id] = {{"data", Json::array()}, {"meta", {{"totalMentions", 0}}}};
    opportunities_[id] = Json::array();
    articles_[id] = Json::array();
    return data_reply(201, website);
  }
  if (path.starts_with("/websites/")) {
    const std::size_t slash = path.find('/', 10);
    // The id starts after the 10 characters of "/websites/". For "/websites/w1/articles/a1" the
    // next slash is at 12, so the id is "w1" and the rest "/articles/a1". Without a further slash,
    // npos as the count takes everything to the end.
    const std::string id = path.substr(10, slash == std::string::npos ? slash : slash - 10);
    // This check must precede the lookups in website_resource and articles, whose operator[] would
    // otherwise insert a null entry for an unknown id.
    if (!brand_contexts_.contains(id)) return error_reply(404, "Website not found");
    return website_resource(method, id, slash == std::string::npos ? "" : path.substr(slash), query,
                            body);
  }
  return not_found();
}

Reply DemoData::website_resource(const std::string& method, const std::string& website_id,
                                 const std::string& rest, const std::string& query,
                                 const std::string& body) {
  // Articles are passed on before the GET test because they also accept PATCH and POST.
  // "/articles" has 9 characters, so "/articles/a1" goes on as "/a1" and the bare list as an empty
  // rest.
  if (rest.starts_with("/articles"))
    return articles(method, website_id, rest.substr(9), query, body);
  if (method != "GET") return not_found();
  if (rest == "/brand-context") return data_reply(200, brand_contexts_[website_id]);
  // Sent without data_reply since the stored value already holds "data" and "meta".
  if (rest == "/prompts/leaderboard") return json_reply(200, leaderboards_[website_id].dump());
  if (rest == "/opportunities") return data_reply(200, opportunities_[website_id]);
  return not_found();
}

Reply DemoData::articles(const std::string& method, const std::string& website_id,
                         const std::string& rest, const std::string& query,
                         const std::string& body) {
  // A reference, not a copy, so the PATCH and POST branches below change the stored articles.
  Json& list = articles_[website_id];
  if (rest.empty()) {
    if (method != "GET") return not_found();
    const std::string status = query_value(query, "status");
    std::string size_text = query_value(query, "pageSize");
    // Without pageSize the limit is 20. atoi gives 0 for text that is no number, and max lifts
    // that and negative values to 1.
    const int page_size = size_text.empty() ? 20 : std::max(1, std::atoi(size_text.c_str()));
    Json page = Json::array();
    for (const auto& article : list)
      if ((status.empty() || article.value("status", "") == status) &&
          static_cast<int>(page.size()) < page_size)
        page.push_back(without_comments(article));
    return json_reply(200,
                      Json{{"data", page},
                           {"meta", {{"page", 1}, {"pageSize", page_size}, {"total", page.size()}}}}
                          .dump());
  }
  const std::size_t slash = rest.find('/', 1);
  // rest starts with a slash, so the search begins at 1. For "/a1/comments" the slash is found at
  // 3, giving the id "a1" and the sub-path "/comments"; for "/a1" the sub-path is empty.
  const std::string article_id = rest.substr(1, slash == std::string::npos ? slash : slash - 1);
  const std::string sub = slash == std::string::npos ? "" : rest.substr(slash);
  Json* article = nullptr;
  // The pointer leads into `list`, which this method never grows or shrinks, so it stays valid for
  // the rest of the call.
  for (auto& a : list)
    if (a.value("id", "") == article_id) article = &a;
  if (!article) return error_reply(404, "Article not found");

  if (sub.empty()) {
    if (method == "GET") return data_reply(200, without_comments(*article));
    if (method != "PATCH") return not_found();
    Json changes = Json::parse(body, nullptr, false);
    if (!changes.is_object()) return error_reply(422, "Body must be an object");
    // Merges only the top-level members sent and leaves the others alone. id and comments are
    // skipped silently: a changed id would break later lookups, and comments must remain the array
    // that the /comments route appends to.
    for (const auto& [key, value] : changes.items())
      if (key != "id" && key != "comments") (*article)[key] = value;
    return data_reply(200, without_comments(*article));
  }
  if (sub != "/comments") return not_found();
  Json& comments = (*article)["comments"];
  if (method == "GET") return data_reply(200, comments);
  Json input = Json::parse(body, nullptr, false);
  if (!input.is_object()) return error_reply(422, "Body must be an object");
  if (method == "POST") {
    // Fields the client left out are stored as null, not refused. The shared counter makes the id
    // unique, and the added 100 lifts it above the fixture's c1 and c2: a counter of 4 gives
    // "c104".
    Json comment = {{"id", "c" + std::to_string(100 + next_id_++)},
                    {"selectedText", input.value("selectedText", Json())},
                    {"startOffset", input.value("startOffset", Json())},
                    {"endOffset", input.value("endOffset", Json())},
                    {"comment", input.value("comment", Json())},
                    {"resolved", false}};
    comments.push_back(comment);
    return data_reply(201, comment);
  }
  if (method == "PATCH") {
    for (auto& c : comments)
      if (c.value("id", "") == input.value("commentId", "")) {
        // Sets the flag either way, so the same request can reopen a comment; leaving out
        // "resolved" counts as false.
        c["resolved"] = input.value("resolved", false);
        return data_reply(200, c);
      }
    return error_reply(404, "Comment not found");
  }
  return not_found();
}

Reply DemoData::create_device_code(const std::string& origin) {
  // Five characters of "DEMO-", up to ten digits and the terminator fill the 16 bytes exactly.
  // Shorter numbers are padded to four digits, so 7 gives "DEMO-0007".
  char code[16];
  std::snprintf(code, sizeof code, "DEMO-%04d", next_id_++);
  // Registers the code with no polls yet; poll_device_code answers 404 for a code that has no
  // entry here.
  device_polls_[code] = 0;
  return json_reply(
      200,
      Json{{"code", code}, {"verifyUrl", origin + "/auth/device?code=" + code}, {"expiresIn", 300}}
          .dump());
}

Reply DemoData::poll_device_code(const std::string& code) {
  auto it = device_polls_.find(code);
  if (it == device_polls_.end()) return error_reply(404, "Unknown device code");
  // Each poll counts itself before the comparison. With approve_after at 2, polls one and two are
  // pending and the third is approved. The entry is kept, so further polls give the same approval
  // and the same key.
  if (++it->second <= options_.approve_after) return json_reply(200, R"({"status":"pending"})");
  return json_reply(200, Json{{"status", "approved"}, {"apiKey", "vrn_demo_key_" + code}}.dump());
}

}  // namespace mock

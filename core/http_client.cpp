/*
 * Performs one JSON request with libcurl and follows redirects itself, so that method, body and
 * credential are decided anew for each hop. fetch_json turns the request into a Hop and loops:
 * perform sends it on a fresh easy handle, is_redirect tells whether to go on, and decode_body
 * parses the final answer. While a hop runs, curl's callbacks fill a Transfer on perform's stack,
 * from which the HopResult is made. All hops share one deadline, taken at the start.
 */
#include "core/http_client.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/json.hpp"

namespace varno {

namespace {

constexpr int kMaxRedirects = 10;

using Clock = std::chrono::steady_clock;
// With the deadline 5 ms away, a curl timeout counts as the request's own. With 3 s left it came
// from the connect or stall limit and is reported as a send or read failure.
constexpr auto kClockSlack = std::chrono::milliseconds(20);

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Threads that arrive together wait here until the global setup is complete, so it comes before
// any other curl call.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  UrlHandle handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string value(text);
    curl_free(text);
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{*scheme, *host, *port};
}

bool is_http_url(const std::string& url) {
  auto origin = origin_of(url);
  return origin && (origin->scheme == "http" || origin->scheme == "https");
}

// One request of the chain: the first one, or one that follows a redirect.
struct Hop {
  HttpMethod method;
  std::string url;
  bool send_authorization;
  bool send_body;
};

struct HopResult {
  enum class Kind { Answered, Failed, ReadFailed } kind = Kind::Answered;
  const char* failure = nullptr;  // with Failed: what failed, the start of the error text
  long status = 0;
  std::string body;
  // Tells a redirect status without a Location, whose body is the answer, from one whose Location
  // gave no redirect_url, which is an error.
  bool has_location = false;
  std::optional<std::string> redirect_url;
  std::string read_error;
};

struct Transfer {
  CURL* curl = nullptr;
  std::size_t max_body_bytes = 0;
  std::string body;
  bool too_large = false;
  bool headers_done = false;  // a final (non-1xx) response head has arrived
  bool has_location = false;
};

// curl passes one header line per call, not NUL-terminated, hence the length check before the
// comparison. An interim 1xx response has a head of its own, so each status line resets
// has_location and only the last head counts.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t->has_location = false;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200) t->headers_done = true;
  } else if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
    t->has_location = true;
  }
  return size * count;
}

// Past the bound the body read so far is freed at once and the transfer ends.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // The body never grows past the bound, so the subtraction cannot wrap. With a bound of 10 and 8
  // bytes held, a chunk of 3 exceeds the 2 left; returning 0 then makes curl abort.
  if (size * count > t->max_body_bytes - t->body.size()) {
    t->too_large = true;
    std::string().swap(t->body);
    return 0;
  }
  t->body.append(data, size * count);
  return size * count;
}

constexpr const char* kSendFailed = "error sending request";
constexpr const char* kTimedOut = "request timed out";
constexpr const char* kTooLarge = "response body too large";

HopResult failed(const char* what) {
  HopResult result;
  result.kind = HopResult::Kind::Failed;
  result.failure = what;
  return result;
}

HopResult perform(const Hop& hop, const HttpRequest& request, const TransferLimits& limits,
                  Clock::time_point deadline) {
  // Rounded up, so 0.3 ms left becomes 1 and not 0, which curl would take as no timeout at all.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return failed(kTimedOut);
  EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return failed(kSendFailed);
  CURL* curl = easy.get();
  Transfer transfer;
  transfer.curl = curl;
  transfer.max_body_bytes = limits.max_body_bytes;
  char error_text[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
  // Keeps curl from using signals for its timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // Refuses an announced length past the bound before any of the body is read.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  curl_slist* raw_headers = nullptr;
  auto add_header = [&](const std::string& header) {
    raw_headers = curl_slist_append(raw_headers, header.c_str());
  };
  // The dereference relies on fetch_json setting send_authorization only when the request has a
  // value.
  if (hop.send_authorization) add_header("Authorization: " + *request.authorization);
  const bool with_body = hop.send_body && request.json_body;
  if (with_body) add_header("Content-Type: application/json");
  if (hop.method != HttpMethod::Get) {
    // No "Expect: 100-continue" round trip; a bodiless POST gets no form content type.
    add_header("Expect:");
    if (!with_body) add_header("Content-Type:");
    // POSTFIELDS makes the request a POST, which Patch then renames. The explicit size carries a
    // body containing NUL bytes whole. curl keeps the pointer, not a copy, so the request must
    // outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(with_body ? request.json_body->size() : 0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, with_body ? request.json_body->c_str() : "");
    if (hop.method == HttpMethod::Patch) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PATCH");
  }
  // curl does not copy the list either; it has to live until curl_easy_perform returns.
  HeaderList headers(raw_headers, curl_slist_free_all);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(curl);
  HopResult result;
  // Checked first, because a stop from on_body reaches us as a mere write error.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) return failed(kTooLarge);
  // curl counts whole milliseconds on a clock of its own, so it may end the transfer a
  // moment before the deadline by ours.
  if (code == CURLE_OPERATION_TIMEDOUT && Clock::now() + kClockSlack >= deadline)
    return failed(kTimedOut);
  if (code != CURLE_OK) {
    // Before a final response head the request counts as not sent; after it, only reading the body
    // failed.
    if (!transfer.headers_done) return failed(kSendFailed);
    result.kind = HopResult::Kind::ReadFailed;
    result.read_error = error_text[0] ? error_text : curl_easy_strerror(code);
    return result;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  // The string belongs to the easy handle, so it is copied before the handle is cleaned up.
  char* redirect = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
    result.redirect_url = redirect;
  result.has_location = transfer.has_location;
  result.body = std::move(transfer.body);
  return result;
}

bool is_redirect(const HopResult& r) {
  const bool redirect_status =
      r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
  return redirect_status && r.has_location;
}

// The status plays no part: a 404 with a JSON body is a success.
Outcome decode_body(const std::string& body) {
  if (std::optional<Json> value = parse_json(body)) return Outcome::success(std::move(*value));
  return Outcome::failure("error decoding response body");
}

}  // namespace

bool is_sendable_header_value(std::string_view value) {
  // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative and below 0x20.
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

Outcome fetch_json(const HttpRequest& request, const TransferLimits& limits) {
  init_curl_once();
  const Clock::time_point deadline = Clock::now() + limits.request_timeout;
  // A header value with a line break would smuggle further headers in.
  if (request.authorization && !is_sendable_header_value(*request.authorization))
    return Outcome::failure(std::string(kSendFailed) + " for url (" + request.url + ")");
  const auto request_origin = origin_of(request.url);
  Hop hop{request.method, request.url, request.authorization.has_value(), true};
  // Ten redirects are followed, eleven requests at most; an eleventh redirect is an error.
  for (int redirects = 0;; ++redirects) {
    HopResult result = perform(hop, request, limits, deadline);
    if (result.kind == HopResult::Kind::ReadFailed) return Outcome::failure(result.read_error);
    if (result.kind == HopResult::Kind::Failed)
      return Outcome::failure(std::string(result.failure) + " for url (" + request.url + ")");
    if (!is_redirect(result)) return decode_body(result.body);

    if (redirects == kMaxRedirects || !result.redirect_url || !is_http_url(*result.redirect_url))
      return Outcome::failure("error following redirect for url (" + request.url + ")");
    hop.url = *result.redirect_url;
    // 303, and 301/302 after a POST, continue as a GET without the body; 307/308 resend it.
    if (result.status == 303 || (hop.method == HttpMethod::Post && result.status <= 302)) {
      // A Patch answered with 302 keeps its method and body. Nothing restores either once dropped,
      // so a chain that has become a Get stays one.
      hop.method = HttpMethod::Get;
      hop.send_body = false;
    }
    // The credential never leaves the origin it was meant for, not even on a later hop back.
    if (!request_origin || origin_of(hop.url) != request_origin) hop.send_authorization = false;
  }
}

}  // namespace varno

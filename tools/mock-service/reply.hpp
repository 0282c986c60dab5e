#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mock {

// One request as it arrived, kept for inspection through the control API.
struct RecordedRequest {
  std::string method;
  std::string target;                                        // path with query, exactly as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
};

// What the server does with one request.
struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int delay_ms = 0;
  bool stall = false;     // never answer; hold the connection until the peer or a release ends it
  bool truncate = false;  // announce more body bytes than are sent, then close
  bool endless = false;   // a chunked body that repeats `body` until the peer goes away
  int drip_ms = 0;        // when set, the body goes out one byte per this many milliseconds
};

Reply json_reply(int status, const std::string& json_text);

}  // namespace mock

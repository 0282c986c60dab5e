#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/dispatcher.hpp"

namespace varno {

struct PageServerState;

// Hands one call from a page to the host; `reply` may run on any thread.
using PageCall = std::function<void(const std::string& name, const Json& args, Reply reply)>;

// Serves the embedded page on http://127.0.0.1 to a browser, with the bridge carried
// over a WebSocket that only pages of this server holding its token may open.
class PageServer {
 public:
  // Binds 127.0.0.1:port (0: a free port chosen by the system); throws when it cannot.
  PageServer(std::uint16_t port, std::string service_origin, PageCall call);
  ~PageServer();

  // The page's address, token included.
  std::string url() const;

  // Delivers a host event to every connected page. Any thread.
  void broadcast(const std::string& event, const Json& payload);

  // Serves until stop() or SIGINT/SIGTERM; answers true when a signal ended it.
  bool run();

  // Any thread.
  void stop();

 private:
  std::unique_ptr<PageServerState> impl_;
};

}  // namespace varno

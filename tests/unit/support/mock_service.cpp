/*
 * Runs the mock-service program as a child and steers it over HTTP. The constructor blocks until
 * the child prints one JSON line with its address, so url and port are known once the object
 * exists. The scripting, listing and releasing calls all pass through control, which makes one
 * request with a fresh curl handle and throws unless it gets status 200 back.
 */
#include "tests/unit/support/mock_service.hpp"

#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/unit/support/process_runner.hpp"

namespace varno::testing {

namespace {

// libcurl takes any count other than the one it passed as a write error and ends the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Reads byte by byte so that nothing past the line feed is consumed. The 30 seconds apply to each
// byte, not to the line.
std::string read_first_line(int fd) {
  std::string line;
  char c;
  while (line.empty() || line.back() != '\n') {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30'000) <= 0 || read(fd, &c, 1) != 1)
      throw std::runtime_error("mock-service did not start");
    line += c;
  }
  return line;
}

}  // namespace

MockService::MockService()
    : child_(start_child({VARNO_MOCK_SERVICE_BIN, "--port", "0"},
                         {.out = Stream::Pipe, .stop_signal = SIGTERM})) {
  const std::string line = read_first_line(child_.out());
  child_.close_out();
  const Json start = Json::parse(line);
  url_ = start.at("url").get<std::string>();
  port_ = start.at("port").get<unsigned>();
}

Json MockService::control(const char* method, const std::string& path, const std::string& body) {
  CURL* curl = curl_easy_init();
  std::string answer;
  const std::string url = url_ + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals, which act on the whole test process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  if (std::string(method) == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // libcurl copies the body at this call, so the size must be set first; otherwise it would
    // measure the text up to its first zero byte.
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Freed before the check below, so the handle is released when that throws too.
  curl_easy_cleanup(curl);
  // An HTTP error status still counts as CURLE_OK here, so the status is checked as well.
  if (code != CURLE_OK || status != 200)
    throw std::runtime_error("mock-service control call failed: " + path + " " + answer);
  return Json::parse(answer);
}

void MockService::script(const Json& rules) { control("POST", "/__mock/script", rules.dump()); }
Json MockService::requests() { return control("GET", "/__mock/requests", ""); }
void MockService::release() { control("POST", "/__mock/release", ""); }

unsigned closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // sin_port was zero at bind, so the system chose the port and it has to be read back. It comes
  // in network byte order.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace varno::testing

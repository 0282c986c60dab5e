#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/mock-service/reply.hpp"

namespace mock {

struct DemoOptions {
  int approve_after = 2;  // device-code polls answered "pending" before "approved"
  std::string latest_version = "0.6.0";
};

// The demo service: websites, an account with devices, brand context, leaderboards,
// opportunities, articles with comments, device sign-in and the update check.
// Requests under /api/v1 need a non-empty bearer key; any key is accepted.
class DemoData {
 public:
  explicit DemoData(DemoOptions options);

  Reply answer(const RecordedRequest& request);

 private:
  Reply api(const std::string& method, const std::string& path, const std::string& query,
            const std::string& body);
  Reply website_resource(const std::string& method, const std::string& website_id,
                         const std::string& rest, const std::string& query,
                         const std::string& body);
  Reply articles(const std::string& method, const std::string& website_id, const std::string& rest,
                 const std::string& query, const std::string& body);
  Reply create_device_code(const std::string& origin);
  Reply poll_device_code(const std::string& code);

  DemoOptions options_;
  nlohmann::json websites_;
  nlohmann::json account_;
  nlohmann::json brand_contexts_;            // website id -> brand context
  nlohmann::json leaderboards_;              // website id -> leaderboard answer
  nlohmann::json opportunities_;             // website id -> list
  nlohmann::json articles_;                  // website id -> list of articles, each with "comments"
  std::map<std::string, int> device_polls_;  // code -> polls so far
  int next_id_ = 1;
};

}  // namespace mock

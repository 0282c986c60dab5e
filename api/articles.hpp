#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// Articles of a website and their review comments; each is one API call whose answer is
// returned unchanged. Identifiers go into the path exactly as given.
Outcome list_articles(const Places& places, const std::string& website_id,
                      const std::optional<std::string>& status);
Outcome get_article(const Places& places, const std::string& website_id,
                    const std::string& article_id);
Outcome update_article(const Places& places, const std::string& website_id,
                       const std::string& article_id, const Json& body);
Outcome publish_article(const Places& places, const std::string& website_id,
                        const std::string& article_id, const std::string& url);
Outcome list_comments(const Places& places, const std::string& website_id,
                      const std::string& article_id);
Outcome post_comment(const Places& places, const std::string& website_id,
                     const std::string& article_id, const std::string& selected_text,
                     std::int64_t start_offset, std::int64_t end_offset,
                     const std::string& comment);
Outcome resolve_comment(const Places& places, const std::string& website_id,
                        const std::string& article_id, const std::string& comment_id);

}  // namespace varno

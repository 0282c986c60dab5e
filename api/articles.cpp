/*
 * Turns each operation on articles and their comments into one call of api_get, api_post or
 * api_patch. article_path and comments_path build the shared addresses, and the operations add a
 * query or a JSON body. No state is kept between calls, and errors from the request layer come
 * back as they are.
 */
#include "api/articles.hpp"

#include <string>

#include "api/api_request.hpp"
#include "shared/constants.hpp"

namespace varno {

namespace {

// Both identifiers are joined without encoding, so a slash or question mark in one would change
// which address is called.
std::string article_path(const std::string& website_id, const std::string& article_id) {
  return "/websites/" + website_id + "/articles/" + article_id;
}

std::string comments_path(const std::string& website_id, const std::string& article_id) {
  return article_path(website_id, article_id) + "/comments";
}

}  // namespace

Outcome list_articles(const Places& places, const std::string& website_id,
                      const std::optional<std::string>& status) {
  // The query is opened here with pageSize, which is why the status below can be joined with '&'.
  // Only one request is made, so at most one page is asked for.
  std::string path =
      "/websites/" + website_id + "/articles?pageSize=" + std::to_string(kArticlePageSize);
  // Without a status no filter is sent at all, which differs from sending an empty one.
  if (status) path += "&status=" + *status;
  return api_get(places, path, kListBodyBytes);
}

Outcome get_article(const Places& places, const std::string& website_id,
                    const std::string& article_id) {
  return api_get(places, article_path(website_id, article_id));
}

Outcome update_article(const Places& places, const std::string& website_id,
                       const std::string& article_id, const Json& body) {
  return api_patch(places, article_path(website_id, article_id), body);
}

// Status and address travel in one PATCH, so there is no moment between two requests when only one
// of them has been sent.
Outcome publish_article(const Places& places, const std::string& website_id,
                        const std::string& article_id, const std::string& url) {
  return api_patch(places, article_path(website_id, article_id),
                   Json{{"status", "published"}, {"publishedUrl", url}});
}

Outcome list_comments(const Places& places, const std::string& website_id,
                      const std::string& article_id) {
  return api_get(places, comments_path(website_id, article_id), kListBodyBytes);
}

Outcome post_comment(const Places& places, const std::string& website_id,
                     const std::string& article_id, const std::string& selected_text,
                     std::int64_t start_offset, std::int64_t end_offset,
                     const std::string& comment) {
  return api_post(places, comments_path(website_id, article_id),
                  Json{{"selectedText", selected_text},
                       {"startOffset", start_offset},
                       {"endOffset", end_offset},
                       {"comment", comment}});
}

// The comment's identifier goes in the body, not in the path: the PATCH is addressed to the
// article's whole comment collection.
Outcome resolve_comment(const Places& places, const std::string& website_id,
                        const std::string& article_id, const std::string& comment_id) {
  return api_patch(places, comments_path(website_id, article_id),
                   Json{{"commentId", comment_id}, {"resolved", true}});
}

}  // namespace varno

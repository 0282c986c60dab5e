/*
 * Answers requests for the application's URI scheme from the embedded page files.
 * register_page_scheme installs serve_page_file on a web context; the handler checks the address,
 * looks the path up and finishes the request with either the file or a not-found error.
 * is_app_address is the origin test, which the navigation policy uses as well.
 */
#include "host/shell/gtk/page_scheme.hpp"

#include <cstring>
#include <string>

#include "host/shell/gtk/owned_webkit.hpp"
#include "host/shell/page_bundle.hpp"

namespace varno::gtk {

namespace {

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  std::optional<ServedFile> file;
  // Another host under the same scheme gets the same not-found error as a missing file.
  if (is_app_address(webkit_uri_scheme_request_get_uri(request)))
    file = page_file(webkit_uri_scheme_request_get_path(request));
  if (!file) {
    Owned<GError> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // "text/html; charset=utf-8" becomes "text/html"; without a semicolon the whole string is kept.
  std::string media_type = file->content_type.substr(0, file->content_type.find(';'));
  gsize size = file->body.size();
  // g_bytes_new copies the body, so the stream does not depend on `file`, which ends with this
  // call.
  Owned<GBytes> bytes(g_bytes_new(file->body.data(), size));
  Owned<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  Owned<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), media_type.c_str());
  // The full header too, charset included, as the page's own requests see it. The response
  // takes the headers over.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(kPagePolicy).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve_page_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

bool is_app_address(const char* uri) {
  static const std::string prefix = std::string(kAppOrigin) + "/";
  return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace varno::gtk

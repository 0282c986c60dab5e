#pragma once

#include <webkit2/webkit2.h>

namespace varno::gtk {

// The application's own origin. Fixed, so that storage keyed by origin persists.
inline constexpr const char* kAppScheme = "varno-app";
inline constexpr const char* kAppOrigin = "varno-app://main";

// Serves the embedded page files on the application's origin, decompressed, with their
// content types. Secure and CORS-enabled, never local (local origins get no storage).
void register_page_scheme(WebKitWebContext* context);

// Whether `uri` is an address on the application's own origin.
bool is_app_address(const char* uri);

}  // namespace varno::gtk

/*
 * Builds the program's settings as one compile-time constant, partly from macros the build
 * defines, and hands out a reference to it. A missing macro stops the compilation, and so does a
 * main window marked transparent, so neither can reach a running program.
 */
#include "core/app_config.hpp"

#if !defined(VARNO_PRODUCT_NAME) || !defined(VARNO_VERSION) || !defined(VARNO_BUNDLE_ID) || \
    !defined(VARNO_URL_SCHEME)
#error "the build sets the product name, version, bundle id and URL scheme"
#endif

namespace varno {

namespace {

// Being constexpr, the object needs no start-up code, so static initialisers elsewhere may already
// read it through app_config(). Its string views point at static storage and stay valid until the
// program ends.
constexpr AppConfig kConfig{
    .product_name = VARNO_PRODUCT_NAME,
    .version = VARNO_VERSION,
    .bundle_id = VARNO_BUNDLE_ID,
    .main_window =
        {
            .label = "main",
            .url = "/index.html",
            .title = "Varno",
            .width = 1100,
            .height = 750,
            .min_width = 900,
            .min_height = 600,
            .resizable = true,
            .maximizable = true,
            .minimizable = true,
            .closable = true,
            .visible = true,
            .focus = true,
            .fullscreen = false,
            .maximized = false,
            .transparent = false,
            .always_on_top = false,
            .zoom_hotkeys = false,
            .private_browsing = false,
        },
    .open_rule = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)",
    .deep_link_schemes = {VARNO_URL_SCHEME},
};

// The shell paints the window with the theme's background before the page's first frame,
// so it has no see-through window to offer.
static_assert(!kConfig.main_window.transparent, "the window shell draws opaque windows only");

}  // namespace

const AppConfig& app_config() { return kConfig; }

}  // namespace varno

#pragma once

#include <array>
#include <string>
#include <string_view>

namespace varno {

struct WindowConfig {
  std::string_view label;
  std::string_view url;  // path of the embedded page the window starts on
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool resizable, maximizable, minimizable, closable;
  bool visible, focus;
  bool fullscreen, maximized, transparent;
  bool always_on_top, zoom_hotkeys;
  bool private_browsing;
};

// The application's fixed configuration: part of the program, never read from a file.
struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view bundle_id;
  WindowConfig main_window;
  // Addresses the page may hand to the default handler ("shell:open").
  std::string_view open_rule;
  std::array<std::string_view, 1> deep_link_schemes;
};

const AppConfig& app_config();

}  // namespace varno

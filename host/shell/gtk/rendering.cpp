/*
 * Decides whether the web view draws on the GPU or in software, and applies the choice in two
 * parts: an environment variable for the process, then a policy on the view's settings. A forced
 * setting wins; otherwise the probe of the render nodes decides.
 */
#include "host/shell/gtk/rendering.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/child_process.hpp"

namespace varno::gtk {

namespace {
constexpr const char* kDmabufSwitch = "WEBKIT_DISABLE_DMABUF_RENDERER";
}

Rendering choose_rendering(std::string_view setting, bool render_node_opens) {
  if (setting == "software") return Rendering::Software;
  if (setting == "hardware") return Rendering::Hardware;
  return render_node_opens ? Rendering::Hardware : Rendering::Software;
}

bool render_node_opens() {
  std::error_code error;
  // With an error code given, a missing directory yields an empty range instead of an exception,
  // and the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    // rfind from position 0 matches only at the start: "renderD128" passes, "card0" does not.
    if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
    // Opening read-write tests permission as well as presence.
    int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

Rendering prepare_rendering() {
  const char* setting = std::getenv("VARNO_RENDERING");
  std::string_view chosen = setting ? setting : "";
  // The probe opens a device: skipped when the setting already decides.
  bool forced = chosen == "software" || chosen == "hardware";
  Rendering rendering = choose_rendering(chosen, !forced && render_node_opens());
  // A switch the user set stays theirs, children included.
  if (rendering == Rendering::Software && !std::getenv(kDmabufSwitch)) {
    ::setenv(kDmabufSwitch, "1", 1);
    withhold_from_children(kDmabufSwitch);
  }
  return rendering;
}

void apply_rendering(WebKitWebView* view, Rendering rendering) {
  if (rendering != Rendering::Software) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace varno::gtk

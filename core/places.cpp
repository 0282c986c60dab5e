/*
 * Works out the home folder, data folder and service origin, either from given values or from the
 * process's environment. Both ways share the helpers for the default data folder and for trimming
 * the origin.
 */
#include "core/places.hpp"

#include <cstdlib>

#include "core/home_folder.hpp"

#ifndef VARNO_DEFAULT_SERVICE_ORIGIN
#error "the build sets the default service origin"
#endif

namespace varno {

namespace {

std::string without_trailing_slashes(std::string origin) {
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

// Without a home this is the relative path .local/share.
std::filesystem::path default_data_home(const std::optional<std::filesystem::path>& home) {
  return home.value_or(std::filesystem::path()) / ".local" / "share";
}

}  // namespace

Places places_in_home(const std::filesystem::path& home, std::string origin) {
  return {.home = home,
          .data_home = default_data_home(home),
          .service_origin = without_trailing_slashes(std::move(origin))};
}

Places places_from_environment() {
  std::optional<std::filesystem::path> home = home_folder();
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* origin = std::getenv("VARNO_SERVICE_ORIGIN");
  // An empty or relative XDG_DATA_HOME is not absolute, so it falls back to the default like an
  // unset one.
  return {.home = home,
          .data_home = data_home && std::filesystem::path(data_home).is_absolute()
                           ? std::filesystem::path(data_home)
                           : default_data_home(home),
          .service_origin =
              without_trailing_slashes(origin && *origin ? origin : VARNO_DEFAULT_SERVICE_ORIGIN)};
}

}  // namespace varno

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

// Where the host finds the user's files and the service. Read from the process's environment
// once, where the host is put together; every part that needs one of them is handed it.
struct Places {
  // The home folder; nothing when there is none.
  std::optional<std::filesystem::path> home;
  // The folder the store's own folder goes in.
  std::filesystem::path data_home;
  // The service's scheme and host, without a trailing slash.
  std::string service_origin;

  // What settings paths are built on: the home folder, or the empty path (so the paths
  // built on it become relative to the working folder) when there is none.
  std::filesystem::path home_base() const { return home.value_or(std::filesystem::path()); }

  // The service origin followed by `path`.
  std::string service_url(std::string_view path) const {
    return service_origin + std::string(path);
  }
};

// The places of a user whose home is `home`, served by `origin` (trailing slashes dropped):
// the data folder is `home/.local/share`.
Places places_in_home(const std::filesystem::path& home, std::string origin);

// The places the process's environment names now: HOME when set and not empty, else the
// current user's entry in the user database; XDG_DATA_HOME when absolute, else
// ~/.local/share; VARNO_SERVICE_ORIGIN when set and not empty, else the build-time default.
Places places_from_environment();

}  // namespace varno

/*
 * Finds the home folder: a non-empty HOME wins, otherwise the user database entry for the real
 * user id decides, and with neither the result is empty.
 */
#include "core/home_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace varno {

namespace {

std::optional<std::filesystem::path> user_database_home() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  // ERANGE means the entry did not fit, so the buffer doubles, say from 1024 to 2048, and the
  // lookup runs again.
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (rc != 0 || !found || !found->pw_dir || found->pw_dir[0] == '\0') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::filesystem::path(home);
  return user_database_home();
}

}  // namespace varno

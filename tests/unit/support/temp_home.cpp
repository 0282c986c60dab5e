/*
 * Temporary folders, environment variables and scripts for tests, with changes undone by
 * destructors. A ScopedEnv restores the value it found, so objects for the same variable must end
 * in reverse order of creation.
 */
#include "tests/unit/support/temp_home.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace varno::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "varno-test-XXXXXX").string();
  // mkdtemp creates the folder and replaces the six X in place, so pattern then holds the real
  // path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without permissions behind; give them back before removal.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Done before the iterator moves on, so that it can then enter a folder that was locked.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    // Kept apart from old_ so that a variable set to an empty value is not confused with an unset
    // one.
    had_old_ = true;
    // Copied now, since setenv may invalidate the pointer.
    old_ = old;
  }
  setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

void write_script(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the script is written out before
  // its mode changes to 0750.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

void install_marking_terminal(const fs::path& bin) {
  write_script(bin / "x-terminal-emulator", ": > \"${0%/*}/opened\"\n");
}

static std::string prepended_path(const fs::path& dir) {
  const char* old = std::getenv("PATH");
  return dir.string() + ":" + (old ? old : "/usr/bin:/bin");
}

PathPrepend::PathPrepend(const fs::path& dir) : env_("PATH", prepended_path(dir)) {}

}  // namespace varno::testing

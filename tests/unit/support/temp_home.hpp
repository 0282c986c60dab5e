#pragma once

#include <filesystem>
#include <string>

#include "core/places.hpp"

namespace varno::testing {

// A fresh temporary folder that is removed again when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

// An origin where no service answers: a loopback port nothing listens on.
inline constexpr const char* kNoService = "http://127.0.0.1:1";

// A temporary home folder, handed to the host's parts as their places, so that nothing a
// test does lands in the user's own files.
class TempHome {
 public:
  const std::filesystem::path& path() const { return dir_.path(); }
  // The places of a user of this home, served at `service_origin`.
  Places places(const std::string& service_origin = kNoService) const {
    return places_in_home(dir_.path(), service_origin);
  }

 private:
  TempDir dir_;
};

// A temporary home for the programs a test starts (varno-bridge reads its places from the
// environment, as the application does): HOME names it, and XDG_DATA_HOME its data folder,
// while the object lives.
class ProgramHome : public TempHome {
 public:
  ProgramHome()
      : env_("HOME", path().string()), data_("XDG_DATA_HOME", places().data_home.string()) {}

 private:
  ScopedEnv env_;
  ScopedEnv data_;
};

// Writes an executable shell script at `path`.
void write_script(const std::filesystem::path& path, const std::string& body);

// Installs a stand-in `x-terminal-emulator` in `bin` that opens no window but records that
// one was asked for, as the file `bin/opened`.
void install_marking_terminal(const std::filesystem::path& bin);

// Puts `dir` first on PATH while the object lives.
class PathPrepend {
 public:
  explicit PathPrepend(const std::filesystem::path& dir);

 private:
  ScopedEnv env_;
};

}  // namespace varno::testing

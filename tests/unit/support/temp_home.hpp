#pragma once

#include <filesystem>
#include <string>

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

// A temporary HOME: the folder exists and HOME names it while the object lives, and
// XDG_DATA_HOME names its `data` folder, so the store a test (or a program it starts) opens
// is never the user's own.
class TempHome {
 public:
  TempHome()
      : env_("HOME", dir_.path().string()), data_("XDG_DATA_HOME", (dir_.path() / "data").string()) {}
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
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

#include "tests/unit/window_shell/shell_under_test.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace varno {

namespace {

// The window reads the test script from the file its environment names, once per window.
class ProbeFile {
 public:
  ProbeFile()
      : path_(std::filesystem::temp_directory_path() /
              ("varno-shell-probe-" + std::to_string(::getpid()) + ".js")) {}
  ~ProbeFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  void hand_over(const std::string& probe) {
    std::ofstream(path_) << probe;
    ::setenv("VARNO_WINDOW_TEST_SCRIPT", path_.c_str(), 1);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<WindowShell> make_shell_under_test(const AppConfig& config,
                                                   const std::string& probe) {
  static ProbeFile file;
  file.hand_over(probe);
  // The cases never reach the service: any origin will do.
  return make_window_shell(config, "http://127.0.0.1:9");
}

}  // namespace varno

// The program a launch starts. It registers the application id on the session bus before
// anything loads GTK or WebKit: a later launch hands its arguments to the running instance
// and exits with that instance's answer, having loaded GLib and GIO only. The first launch
// becomes the window program (the same process, by exec), which initialises GTK and WebKit
// and registers the id again; a launch in that gap starts a window program of its own, whose
// registration finds the first one and hands over the same way.
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/shell/gtk/owned.hpp"

using varno::gtk::Owned;

namespace {

constexpr int kShellFailureStatus = 101;

int fail(const std::string& reason) {
  g_printerr("Varno could not be run: %s\n", reason.c_str());
  return kShellFailureStatus;
}

// The window program sits at the same place relative to this one in the build tree and
// installed.
std::string window_program() {
  Owned<gchar> self(g_file_read_link("/proc/self/exe", nullptr));
  if (!self) return VARNO_WINDOW_PROGRAM;
  Owned<gchar> folder(g_path_get_dirname(self.get()));
  return std::string(folder.get()) + "/" + VARNO_WINDOW_PROGRAM;
}

// Without an address in the environment, finding the session bus means starting a helper
// (X11 autolaunch), which every later lookup would do again: the window program's and the
// accessibility bridge's in GTK. The address found here is the one they all use.
void settle_session_bus_address() {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (address) g_setenv("DBUS_SESSION_BUS_ADDRESS", address.get(), TRUE);
}

}  // namespace

int main(int argc, char** argv) {
  settle_session_bus_address();
  Owned<GApplication> app(g_application_new(VARNO_BUNDLE_ID, G_APPLICATION_HANDLES_COMMAND_LINE));
  GError* failure = nullptr;
  bool registered = g_application_register(app.get(), nullptr, &failure);
  Owned<GError> error(failure);
  if (!registered) return fail(error->message);
  if (g_application_get_is_remote(app.get())) return g_application_run(app.get(), argc, argv);
  // Exec closes the bus connection, which gives up the name for the window program.
  std::string program = window_program();
  execv(program.c_str(), argv);
  return fail(program + ": " + std::strerror(errno));
}

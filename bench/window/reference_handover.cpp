// The smallest program that hands its arguments to a running instance of the application:
// a bare GApplication over the same id. The yardstick for a later launch's hand-over.
#include <gio/gio.h>

int main(int argc, char** argv) {
  GApplication* app = g_application_new(VARNO_BUNDLE_ID, G_APPLICATION_HANDLES_COMMAND_LINE);
  int status = g_application_run(app, argc, argv);
  g_object_unref(app);
  return status;
}

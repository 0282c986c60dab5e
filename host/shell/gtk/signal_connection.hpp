#pragma once

#include <glib-object.h>

#include <memory>
#include <vector>

namespace varno::gtk {

// A signal handler connected for exactly as long as this object lives: its destructor
// disconnects the handler unless the instance is already gone. Keep it next to what the
// handler's data points to, declared after it, so the two end together.
class SignalConnection {
 public:
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data);
  ~SignalConnection();
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

 private:
  GWeakRef instance_;
  gulong id_;
};

using SignalConnections = std::vector<std::unique_ptr<SignalConnection>>;

}  // namespace varno::gtk

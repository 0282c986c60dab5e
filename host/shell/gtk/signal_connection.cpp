#include "host/shell/gtk/signal_connection.hpp"

namespace varno::gtk {

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler,
                                   gpointer data)
    : id_(g_signal_connect(instance, signal, handler, data)) {
  g_weak_ref_init(&instance_, instance);
}

SignalConnection::~SignalConnection() {
  if (GObject* instance = static_cast<GObject*>(g_weak_ref_get(&instance_))) {
    g_signal_handler_disconnect(instance, id_);
    g_object_unref(instance);
  }
  g_weak_ref_clear(&instance_);
}

}  // namespace varno::gtk

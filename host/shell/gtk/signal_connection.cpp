/*
 * Ties a GObject signal handler to a C++ lifetime through a weak reference, so the instance may
 * die first.
 */
#include "host/shell/gtk/signal_connection.hpp"

#include "host/shell/gtk/owned.hpp"

namespace varno::gtk {

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler,
                                   gpointer data)
    : id_(g_signal_connect(instance, signal, handler, data)) {
  g_weak_ref_init(&instance_, instance);
}

SignalConnection::~SignalConnection() {
  // The strong reference taken here keeps the instance alive through the disconnect; it is null
  // once the instance is gone.
  if (Owned<GObject> instance{static_cast<GObject*>(g_weak_ref_get(&instance_))})
    g_signal_handler_disconnect(instance.get(), id_);
  g_weak_ref_clear(&instance_);
}

}  // namespace varno::gtk

// The page's only door to the host. A shell defines window.__VARNO_TRANSPORT__ first:
//   { call(name, args) -> Promise, onEvent(deliver), serviceOrigin }
// where deliver(event, payload) is to be called for every host event.
(function () {
  'use strict';
  const transport = window.__VARNO_TRANSPORT__;
  if (!transport || window.__VARNO__) return;
  delete window.__VARNO_TRANSPORT__;

  const listeners = new Map();
  let nextListenerId = 1;

  function invoke(name, args) {
    return transport.call(String(name), args === undefined || args === null ? {} : args);
  }

  async function listen(event, handler) {
    await invoke('event:listen', { event: String(event) });
    const id = nextListenerId++;
    listeners.set(id, { event: String(event), handler });
    return function unlisten() {
      if (listeners.delete(id)) invoke('event:unlisten', { event: String(event) }).catch(() => {});
    };
  }

  function deliver(event, payload) {
    for (const entry of Array.from(listeners.values())) {
      if (entry.event !== event) continue;
      try {
        entry.handler({ event, payload });
      } catch (err) {
        console.error(err);
      }
    }
  }

  const dialog = Object.freeze({
    open: (options) => invoke('dialog:open', options || {}),
    message: (text, options) => invoke('dialog:message', Object.assign({}, options, { message: String(text) })),
    save: (options) => invoke('dialog:save', options || {}),
  });

  Object.defineProperty(window, '__VARNO__', {
    value: Object.freeze({ invoke, listen, dialog, serviceOrigin: String(transport.serviceOrigin) }),
    writable: false,
    configurable: false,
  });
  transport.onEvent(deliver);
})();

// The GTK window's transport under the bridge object. Evaluated as an expression and
// called with the service origin. Calls travel as JSON text through the "varno" script
// message handler, whose promise resolves with the host's {"ok"} or {"err"} JSON text.
(function (serviceOrigin) {
  'use strict';
  const channel = window.webkit.messageHandlers.varno;
  let deliver = null;

  async function call(name, args) {
    const answer = JSON.parse(await channel.postMessage(JSON.stringify({ name, args })));
    if ('err' in answer) throw answer.err;
    return answer.ok;
  }

  // The host calls this to broadcast an event; it cannot be replaced by the page.
  Object.defineProperty(window, '__VARNO_HOST_EVENT__', {
    value: (event, payload) => {
      if (deliver) deliver(event, payload);
    },
    writable: false,
    configurable: false,
  });

  window.__VARNO_TRANSPORT__ = {
    call,
    onEvent: (fn) => {
      deliver = fn;
    },
    serviceOrigin,
  };
})

// Carries the bridge over a WebSocket to varno-bridge --serve. Runs first in the bridge script
// file, whose <script> element carries the settings: data-path, data-token, data-service-origin.
(function () {
  'use strict';
  const config = document.currentScript.dataset;
  const closedError = 'bridge connection closed';
  const pending = new Map();
  const outbox = [];
  let nextId = 1;
  let closed = false;
  let deliver = null;

  const socket = new WebSocket(
    `ws://${location.host}${config.path}?token=${encodeURIComponent(config.token)}`);
  socket.onopen = () => {
    for (const text of outbox.splice(0)) socket.send(text);
  };
  socket.onmessage = (message) => {
    let data;
    try {
      data = JSON.parse(message.data);
    } catch (err) {
      return;
    }
    if ('event' in data) {
      if (deliver) deliver(data.event, data.payload);
      return;
    }
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    if ('err' in data) call.reject(data.err);
    else call.resolve(data.ok);
  };
  socket.onclose = () => {
    closed = true;
    for (const call of pending.values()) call.reject(closedError);
    pending.clear();
  };

  window.__VARNO_TRANSPORT__ = {
    call(name, args) {
      return new Promise((resolve, reject) => {
        if (closed) throw closedError;
        const id = nextId++;
        const text = JSON.stringify({ id, name, args });
        pending.set(id, { resolve, reject });
        if (socket.readyState === WebSocket.OPEN) socket.send(text);
        else outbox.push(text);
      });
    },
    onEvent(handler) {
      deliver = handler;
    },
    serviceOrigin: config.serviceOrigin,
  };
})();

// The page modules read the browser's globals (document, window, localStorage, WebSocket, timers)
// when their functions run, never when they are loaded; a test puts its stand-ins in place here.

export function installPageGlobals(globals) {
  Object.assign(globalThis, globals);
}

export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
  };
}

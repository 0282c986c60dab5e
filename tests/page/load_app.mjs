// Loads the page script into a fresh VM context. The script only defines things at top level;
// start-up waits for DOMContentLoaded, which never fires here.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const APP_JS = new URL('../../ui/app.js', import.meta.url);

export function loadApp(globals = {}) {
  const noop = () => {};
  const context = vm.createContext({
    console,
    setTimeout,
    clearTimeout,
    document: { readyState: 'loading', addEventListener: noop, getElementById: () => null, querySelectorAll: () => [] },
    window: { addEventListener: noop },
    localStorage: memoryStorage(),
    ...globals,
  });
  vm.runInContext(readFileSync(APP_JS, 'utf8'), context, { filename: 'ui/app.js' });
  // Top-level let and const bindings are not properties of the context; read them through this.
  context.$ = (expression) => vm.runInContext(expression, context);
  return context;
}

export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
  };
}

// Ctrl+Q and Ctrl+W in the real window: the key reaches the page through WebKitGTK, the page asks
// the host to quit (quit_app), and the application ends cleanly.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { findWindow, focusWindow, launch, makeHome, startReporter, stop, x11 } from './app.mjs';

for (const keys of ['ctrl+q', 'ctrl+w']) {
  test(`${keys} quits the application`, { timeout: 90000 }, async (t) => {
    const reporter = await startReporter();
    t.after(() => reporter.close());
    // Runs after the page's own scripts: its key listener is bound by then.
    const script = `fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify({ kind: 'loaded' }) })`;
    const app = launch({ home: makeHome(), pageScript: script });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    await reporter.next('loaded');
    await focusWindow(id);
    await x11('xdotool', 'key', '--clearmodifiers', keys);
    const exit = await app.exited;
    assert.deepEqual([exit.code, exit.signal], [0, null], exit.stderr);
  });
}

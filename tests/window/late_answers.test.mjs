// Closing the window while a command waits on the service: the application ends cleanly
// once the command's answer comes too late for any page, with no GLib complaint of its own.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { findWindow, focusWindow, launch, makeHome, startMockService, startReporter, stop, waitFor, x11 } from './app.mjs';

// Criticals and warnings GLib printed for the application's own process, in whatever
// domain (GLib, GObject, Gtk, ...): "(varno:PID): Domain-CRITICAL **: ...".
function glibComplaints(stderr) {
  return stderr.split('\n').filter((line) => /^\(varno:\d+\): [\w-]+-(CRITICAL|WARNING) \*\*/.test(line));
}

test('a command stalled on the service when the window closes', async (t) => {
  const service = await startMockService(t);
  await service.control('POST', '/__mock/script', { path: '/api/v1/websites', stall: true });
  const home = makeHome();
  mkdirSync(path.join(home, '.varno'));
  writeFileSync(path.join(home, '.varno', 'config'), 'api_key = "window-test-key"\n');
  const reporter = await startReporter();
  t.after(() => reporter.close());

  // The call stays unanswered: the page only says it was made.
  const script = `(() => {
    window.__VARNO__.invoke('list_websites', {});
    fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify({ kind: 'asked' }) });
  })()`;
  const app = launch({ home, pageScript: script, env: { VARNO_SERVICE_ORIGIN: service.url } });
  t.after(() => stop(app));
  const id = await findWindow(app.child.pid);
  await reporter.next('asked');
  await waitFor('the request at the service', async () =>
    (await service.control('GET', '/__mock/requests')).some((r) => r.target === '/api/v1/websites'),
  );

  await focusWindow(id);
  await x11('xdotool', 'key', '--clearmodifiers', 'alt+F4');
  // That window, by its id: GTK keeps an unmapped leader window with the application's name.
  await waitFor('the window gone', () =>
    x11('xdotool', 'getwindowname', id).then(() => false, () => true),
  );
  // Only now does the command fail (its connection closes) and try to answer.
  await service.control('POST', '/__mock/release');

  const exit = await app.exited;
  assert.deepEqual([exit.code, exit.signal], [0, null], exit.stderr);
  assert.deepEqual(glibComplaints(exit.stderr), [], exit.stderr);
});

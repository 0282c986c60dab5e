// The right-click menu offers text editing and "Copy Link" only, and neither the menu nor the
// browser's reload keys can reload the page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { closeWindow, findWindow, launch, makeHome, screenshots, stop, startReporter, waitFor, x11 } from './app.mjs';

// Reports each load of the page, with where the help link is, and each paste into a field of
// its own.
function pageScript(reportUrl) {
  return `(() => {
    const report = (r) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify(r) });
    const load = Math.random().toString(36).slice(2);
    const field = document.createElement('textarea');
    field.id = 'paste-probe';
    field.style.cssText = 'position: fixed; left: 10px; top: 10px; width: 200px; height: 40px; z-index: 1000';
    document.body.append(field);
    field.addEventListener('input', () => report({ kind: 'paste', load, value: field.value }));
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; };
    // Where the link ends up once the setup check has answered and the card has its height.
    const settled = () => document.getElementById('claude-status-text').textContent !== 'Checking...';
    const ready = () => settled()
      ? report({ kind: 'loaded', load, link: box(document.querySelector('.help-link')), field: box(field) })
      : setTimeout(ready, 50);
    ready();
  })()`;
}

// The popup menu is a window of its own.
async function visibleWindows() {
  return (await x11('xdotool', 'search', '--onlyvisible', '--name', '')).trim().split('\n');
}

let reporter;
before(async () => {
  reporter = await startReporter();
});
after(() => reporter.close());

test('the context menu keeps "Copy Link" and drops reload; reload keys do nothing', async (t) => {
  const app = launch({ home: makeHome(), pageScript: pageScript(reporter.url) });
  t.after(() => stop(app));
  const id = await findWindow(app.child.pid);
  const loaded = await reporter.next('loaded');
  await x11('xdotool', 'windowactivate', '--sync', id);

  // A blank spot: WebKit's own menu there is Back, Forward, Stop, Reload, and Up + Return would
  // pick Reload. Then every keyboard reload shortcut.
  await x11('xdotool', 'mousemove', '--window', id, 600, 30, 'click', '3');
  await x11('xdotool', 'key', 'Up', 'Return');
  for (const key of ['F5', 'ctrl+r', 'ctrl+shift+r', 'ctrl+F5', 'shift+F5'])
    await x11('xdotool', 'key', '--clearmodifiers', key);

  // The help link: its menu holds "Copy Link" first (WebKit's own begins with "Open Link").
  const before = await visibleWindows();
  await x11('xdotool', 'mousemove', '--window', id, loaded.link.x, loaded.link.y, 'click', '3');
  await waitFor('the menu', async () => (await visibleWindows()).some((w) => !before.includes(w)));
  await x11('import', '-window', 'root', path.join(screenshots, 'context-menu-link.png'));
  await x11('xdotool', 'key', 'Down', 'Return');
  await x11('xdotool', 'mousemove', '--window', id, loaded.field.x, loaded.field.y, 'click', '1');
  await x11('xdotool', 'key', '--clearmodifiers', 'ctrl+v');
  const pasted = await reporter.next('paste');
  assert.equal(pasted.value, 'varno-app://main/index.html#');

  // By now a reload would have loaded the page a second time.
  assert.equal(pasted.load, loaded.load);
  assert.deepEqual(reporter.reports.filter((r) => r.kind === 'loaded').map((r) => r.load), [loaded.load]);
  const exit = await closeWindow(app, id);
  assert.equal(exit.code, 0, exit.stderr);
});

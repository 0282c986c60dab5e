// The window outlives its renderer: a killed web process brings the page back on the screen
// it showed, a crash loop stops at a native message whose "Reload" starts again, and the app
// chooses software drawing where no GPU render node opens.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

import {
  findWindow, focusWindow, launch, makeHome, screenshots, startMockService, startReporter, stop, waitFor, x11,
} from './app.mjs';

const run = promisify(execFile);

// The web processes the application started (WebKit may put a sandbox launcher between).
async function webProcesses(appPid) {
  const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=,comm=']);
  const rows = stdout.trim().split('\n').map((line) => {
    const [pid, ppid, ...comm] = line.trim().split(/\s+/);
    return { pid: Number(pid), ppid: Number(ppid), comm: comm.join(' ') };
  });
  const inside = new Set([appPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const row of rows) {
      if (inside.has(row.ppid) && !inside.has(row.pid)) {
        inside.add(row.pid);
        grew = true;
      }
    }
  }
  return rows.filter((row) => inside.has(row.pid) && row.comm.startsWith('WebKitWebProces')).map((row) => row.pid);
}

// Each load of the page: enters the app, reports where it is once the websites are listed (by
// then a restored page has returned to its screen), and on the first load moves to Insights
// with the second website chosen.
function pageScript(reportUrl) {
  return `(async () => {
    const load = Math.random().toString(36).slice(2);
    const report = (r) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify({ load, ...r }) });
    const until = async (probe) => { while (!probe()) await new Promise((r) => setTimeout(r, 50)); };
    const byId = (id) => document.getElementById(id);
    const entered = () => !byId('app').classList.contains('hidden');
    const active = () => document.querySelector('.content-screen.active')?.id;
    await until(() => entered() || !byId('btn-continue').disabled);
    if (!entered()) byId('btn-continue').click();
    await until(() => entered() && byId('website-select').options.length > 1 &&
      byId('loading-overlay').classList.contains('hidden'));
    await report({ kind: 'ready', href: location.href, screen: active(), website: byId('website-select').value });
    if (location.search.includes('restored')) return;
    const select = byId('website-select');
    select.value = select.options[2].value;
    select.dispatchEvent(new Event('change'));
    document.querySelector('.nav-item[data-screen="insights"]').click();
    await until(() => active() === 'screen-insights');
    await report({ kind: 'moved', screen: active(), website: select.value });
  })().catch((e) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify({ kind: 'failed', error: String(e) }) }));`;
}

// Signed in, with the assistant's program in place: the page enters the app by itself.
function readyHome() {
  const home = makeHome();
  mkdirSync(path.join(home, '.varno'));
  writeFileSync(path.join(home, '.varno', 'config'), 'api_key = "window-test-key"\n');
  mkdirSync(path.join(home, '.local', 'bin'), { recursive: true });
  writeFileSync(path.join(home, '.local', 'bin', 'claude'), '#!/bin/sh\n', { mode: 0o755 });
  return home;
}

describe('a renderer that dies', () => {
  test('comes back on its screen, and a crash loop stops at a message whose Reload works', async (t) => {
    const service = await startMockService(t);
    const reporter = await startReporter();
    t.after(() => reporter.close());
    const app = launch({ home: readyHome(), pageScript: pageScript(reporter.url), env: { VARNO_SERVICE_ORIGIN: service.url } });
    t.after(() => stop(app));
    const windowId = await findWindow(app.child.pid);
    const moved = await reporter.next('moved', 60000).catch((error) => {
      throw new Error(`${error.message}; reports: ${JSON.stringify(reporter.reports)}; stderr: ${app.stderr()}`);
    });
    assert.equal(moved.screen, 'screen-insights');

    const readyLoads = () => reporter.reports.filter((r) => r.kind === 'ready');
    // Kills the page's web process and waits for the page loaded after it.
    const crash = async () => {
      const before = readyLoads().length;
      const [pid] = await waitFor('a web process', async () => {
        const pids = await webProcesses(app.child.pid);
        return pids.length ? pids : null;
      });
      process.kill(pid, 'SIGKILL');
      return before;
    };
    const nextLoad = (before) => waitFor('the page loaded again', async () => readyLoads()[before], 60000);

    for (let i = 0; i < 2; i++) {
      const restored = await nextLoad(await crash());
      assert.match(restored.href, /^varno-app:\/\/main\/\?restored=1$/);
      assert.deepEqual([restored.screen, restored.website], ['screen-insights', moved.website]);
    }

    // The third crash within a minute: no reload, a native message instead.
    const beforeLoop = await crash();
    const dialogId = await waitFor('the crash message', async () => {
      const ids = (await x11('xdotool', 'search', '--onlyvisible', '--pid', String(app.child.pid))).trim().split('\n');
      return ids.find((id) => id && id !== windowId);
    });
    await x11('import', '-window', 'root', path.join(screenshots, 'renderer-crash-loop.png'));
    assert.equal(readyLoads().length, beforeLoop, 'no reload in a crash loop');
    await focusWindow(dialogId);
    await x11('xdotool', 'key', '--clearmodifiers', 'Return');
    const reloaded = await nextLoad(beforeLoop);
    assert.deepEqual([reloaded.screen, reloaded.website], ['screen-insights', moved.website]);
    assert.equal(reporter.reports.filter((r) => r.kind === 'failed').length, 0);
    // Answers owed to a dead page are dropped without a word.
    assert.doesNotMatch(app.stderr(), /CRITICAL|WARNING/);
  });
});

describe('the drawing the app chooses', () => {
  // Without a render node here, choosing means software drawing; a forced choice wins.
  const cases = [
    { setting: undefined, software: true },
    { setting: 'software', software: true },
    { setting: 'hardware', software: false },
    { setting: 'gpu', software: true },
  ];
  for (const c of cases) {
    test(`VARNO_RENDERING=${c.setting ?? '(unset)'} paints the page, ${c.software ? 'in software' : 'with the GPU path'}`, async (t) => {
      const reporter = await startReporter();
      t.after(() => reporter.close());
      const script = `(() => {
        const painted = () => fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify({ kind: 'painted' }) });
        const frame = () => requestAnimationFrame(() => requestAnimationFrame(painted));
        if (document.readyState === 'complete') frame(); else addEventListener('load', frame, { once: true });
      })();`;
      const env = c.setting ? { VARNO_RENDERING: c.setting } : {};
      const app = launch({ home: makeHome(), pageScript: script, env });
      t.after(() => stop(app));
      const windowId = await findWindow(app.child.pid);
      await reporter.next('painted');
      const [pid] = await webProcesses(app.child.pid);
      const environment = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      assert.equal(environment.includes('WEBKIT_DISABLE_DMABUF_RENDERER=1'), c.software);
      // The setup screen's light backdrop, not a blank (black or transparent) view.
      const text = await x11('import', '-window', windowId, '-crop', '1x1+8+8', '-depth', '8', 'txt:-');
      const [r, g, b] = /\((\d+),(\d+),(\d+)/.exec(text).slice(1).map(Number);
      assert.ok(r > 200 && g > 200 && b > 200, `a light pixel: ${text}`);
      if (c.setting === 'software') await x11('import', '-window', windowId, path.join(screenshots, 'software-rendering.png'));
    });
  }
});

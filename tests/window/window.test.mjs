// The real application window under Xvfb: geometry, the page and its bridge, storage
// across runs, single instance, and the failure without a display.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  bin,
  closeWindow,
  findWindow,
  launch,
  makeHome,
  screenshots,
  stop,
  startReporter,
  waitFor,
  windowProperty,
  windowSize,
  x11,
} from './app.mjs';

// Runs in the page after its own scripts: exercises the bridge and reports what it saw.
function probeScript(reportUrl, runName) {
  return `(async () => {
    const report = (r) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify(r) });
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
    const bridge = window.__VARNO__;
    const r = { kind: 'probe', run: ${JSON.stringify(runName)} };
    r.bridgeKeys = bridge ? Object.keys(bridge).sort() : null;
    r.transportVisible = '__VARNO_TRANSPORT__' in window;
    r.href = location.href;
    r.contentType = document.contentType;
    r.pageType = (await fetch('/index.html')).headers.get('content-type');
    r.styleType = (await fetch('/styles.css')).headers.get('content-type');
    r.policy = (await fetch('/index.html')).headers.get('content-security-policy');
    const refused = [];
    const twoRefused = new Promise((resolve) => document.addEventListener('securitypolicyviolation', (e) => {
      if (refused.push(e.effectiveDirective) === 2) resolve();
    }));
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true;';
    document.head.append(inline);
    r.inlineRan = window.__inlineRan === true;
    new Image().src = 'http://127.0.0.1:9/picture.png';
    await twoRefused;
    r.refused = refused.sort();
    r.version = await settle(bridge.invoke('get_app_version', {}));
    r.setTitle = await settle(bridge.invoke('window:set_title', { title: 'Changed' }));
    r.unknown = await settle(bridge.invoke('Get_app_version', {}));
    r.badArgs = await settle(bridge.invoke('check_channel_ready', { port: 70000 }));
    r.storedBefore = localStorage.getItem('varno-window-test');
    localStorage.setItem('varno-window-test', r.run);
    r.innerWidth = window.innerWidth;
    const banner = document.createElement('h1');
    banner.id = 'probe';
    banner.textContent = 'Bridge answered ' + JSON.stringify(r.version);
    document.body.appendChild(banner);
    await report(r);
    // Once the page's opening animations have ended and a frame with the banner has been
    // drawn, the window shows what a screenshot should hold.
    const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
    await Promise.all(ending.map((a) => a.finished.catch(() => {})));
    await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
    await report({ kind: 'painted', run: r.run });
  })().catch((e) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify({ kind: 'probe', failed: String(e) }) }));`;
}

describe('the application window', () => {
  const home = makeHome();
  let reporter;

  before(async () => {
    reporter = await startReporter();
  });
  after(() => reporter.close());

  test('first run: window, page, bridge, refusals', async (t) => {
    const app = launch({ home, pageScript: probeScript(reporter.url, 'first') });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const probe = await reporter.next('probe');
    assert.equal(probe.failed, undefined, probe.failed);

    // The page came from the application's own origin, with its content types, and
    // got the bridge object before its scripts ran.
    assert.equal(probe.href, 'varno-app://main/index.html');
    assert.equal(probe.contentType, 'text/html');
    assert.equal(probe.pageType, 'text/html; charset=utf-8');
    assert.match(probe.styleType, /^text\/css/);
    // The page's policy holds in the window too: an inline script added to the page does not
    // run (this probe itself is a user script, which the policy does not govern).
    assert.match(probe.policy, /script-src 'self'/);
    assert.equal(probe.inlineRan, false);
    assert.deepEqual(probe.refused, ['img-src', 'script-src-elem']);
    assert.deepEqual(probe.bridgeKeys, ['dialog', 'invoke', 'listen', 'serviceOrigin']);
    assert.equal(probe.transportVisible, false);

    assert.deepEqual(probe.version, { ok: '0.5.4' });
    assert.ok('err' in probe.setTitle, 'a window setter must be refused');
    assert.match(probe.unknown.err, /not found/);
    assert.match(probe.badArgs.err, /port/);
    assert.equal(probe.storedBefore, null);

    // Geometry: 1100 × 750 inside, resizable but never below 900 × 600.
    assert.deepEqual(await windowSize(id), { width: 1100, height: 750 });
    assert.equal(probe.innerWidth, 1100);
    const hints = await windowProperty(id, 'WM_NORMAL_HINTS');
    assert.match(hints, /program specified minimum size: 900 by 600/);
    assert.doesNotMatch(hints, /maximum size/);
    assert.equal((await x11('xdotool', 'getwindowname', id)).trim(), 'Varno');
    assert.equal((await x11('xdotool', 'getactivewindow')).trim(), id, 'focused at start');

    assert.equal((await reporter.next('painted')).run, 'first');
    await x11('import', '-window', 'root', path.join(screenshots, 'window.png'));

    // Asked for less than its minimum, the window is held at the minimum instead.
    await x11('xdotool', 'windowsize', id, 500, 400);
    const shrunk = await waitFor('the window resized', async () => {
      const size = await windowSize(id);
      return (size.width !== 1100 || size.height !== 750) && size;
    });
    assert.ok(shrunk.width >= 900 && shrunk.height >= 600, JSON.stringify(shrunk));

    // The user may maximise it and make it fullscreen (F11).
    const actions = await windowProperty(id, '_NET_WM_ALLOWED_ACTIONS');
    for (const action of ['MAXIMIZE_HORZ', 'MAXIMIZE_VERT', 'FULLSCREEN', 'RESIZE', 'MINIMIZE', 'CLOSE'])
      assert.match(actions, new RegExp(`_NET_WM_ACTION_${action}\\b`));
    await x11('xdotool', 'windowactivate', '--sync', id);
    await x11('xdotool', 'key', 'F11');
    await waitFor('fullscreen', async () =>
      /_NET_WM_STATE_FULLSCREEN/.test(await windowProperty(id, '_NET_WM_STATE')),
    );
    await x11('xdotool', 'key', 'F11');
    await waitFor('back from fullscreen', async () =>
      !/_NET_WM_STATE_FULLSCREEN/.test(await windowProperty(id, '_NET_WM_STATE')),
    );

    // Closing the window ends the application normally.
    const exit = await closeWindow(app, id);
    assert.deepEqual([exit.code, exit.signal], [0, null], exit.stderr);
  });

  test('local storage survives a restart', async (t) => {
    const app = launch({ home, pageScript: probeScript(reporter.url, 'second') });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const probe = await waitFor('the second run', async () =>
      reporter.reports.find((r) => r.run === 'second'),
    );
    assert.equal(probe.storedBefore, 'first');
    const exit = await closeWindow(app, id);
    assert.equal(exit.code, 0, exit.stderr);
  });

  test('launch links and links from later launches reach the page in order', async (t) => {
    const script = `(async () => {
      const report = (r) => fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify(r) });
      const bridge = window.__VARNO__;
      await bridge.listen('deep-link-signal', async (e) => {
        const links = await bridge.invoke('take_pending_deep_links', {});
        report({ kind: 'signal', event: e.event, payload: e.payload, urls: links.map((l) => l.url) });
      });
      const current = await bridge.invoke('deep_link:get_current', {});
      const links = await bridge.invoke('take_pending_deep_links', {});
      report({ kind: 'launch', current, links });
    })()`;
    const launchLink = 'varno://generate-article?query=best%20crm+tools&websiteId=w1&websiteId=w2';
    const first = launch({ home, args: [launchLink], pageScript: script });
    t.after(() => stop(first));
    const id = await findWindow(first.child.pid);
    const launched = await reporter.next('launch');
    assert.deepEqual(launched.current, [launchLink]);
    assert.deepEqual(launched.links, [
      { action: 'generate-article', params: { query: 'best crm tools', websiteId: 'w2' }, url: launchLink },
    ]);

    const later = ['varno://one?a=1', 'not a link', 'https://example.com/', 'varno://two'];
    const second = spawnSync(bin, later, {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data') },
      timeout: 20000,
    });
    assert.equal(second.status, 0, String(second.stderr));
    const signals = await waitFor('both links', async () => {
      const seen = reporter.reports.filter((r) => r.kind === 'signal');
      return seen.flatMap((r) => r.urls).length === 2 && seen;
    });
    assert.deepEqual(signals.flatMap((r) => r.urls), ['varno://one?a=1', 'varno://two']);
    for (const signal of signals) assert.deepEqual([signal.event, signal.payload], ['deep-link-signal', null]);

    const windows = (await x11('xdotool', 'search', '--onlyvisible', '--name', '^Varno$')).trim().split('\n');
    assert.deepEqual(windows, [id], 'still one window');
    assert.equal(first.child.exitCode, null, 'the first instance keeps running');
    await closeWindow(first, id);
  });

  test('a link from a later launch brings a minimised window back, focused', async (t) => {
    const app = launch({ home });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const hidden = async () => /_NET_WM_STATE_HIDDEN/.test(await windowProperty(id, '_NET_WM_STATE'));
    await x11('xdotool', 'windowminimize', '--sync', id);
    await waitFor('the window minimised', hidden);

    const second = spawnSync(bin, ['varno://generate-article?query=x'], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data') },
      timeout: 20000,
    });
    assert.equal(second.status, 0, String(second.stderr));
    await waitFor('the window back', async () => !(await hidden()));
    await waitFor('the window focused', async () =>
      (await x11('xdotool', 'getactivewindow')).trim() === id,
    );
    await closeWindow(app, id);
  });

  test('native dialogs answer the page', async (t) => {
    const script = `(async () => {
      const report = (r) => fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify(r) });
      const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
      const dialog = window.__VARNO__.dialog;
      report({ kind: 'message', answer: await settle(dialog.message('Hello from the page', { title: 'Varno test message' })) });
      report({ kind: 'folder', answer: await settle(dialog.open({ directory: true, multiple: false, title: 'Varno test folder' })) });
    })()`;
    const app = launch({ home, pageScript: script });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const answerDialog = async (title, key) => {
      const dialogId = await waitFor(title, async () =>
        (await x11('xdotool', 'search', '--onlyvisible', '--name', title)).trim().split('\n')[0],
      );
      await x11('xdotool', 'windowactivate', '--sync', dialogId);
      await waitFor(`${title} focused`, async () => (await x11('xdotool', 'getwindowfocus')).trim() === dialogId);
      await x11('xdotool', 'key', key);
    };
    await answerDialog('Varno test message', 'Return');
    assert.deepEqual((await reporter.next('message')).answer, { ok: null });
    await answerDialog('Varno test folder', 'Escape');
    assert.deepEqual((await reporter.next('folder')).answer, { ok: null }, 'a cancelled picker answers null');
    await closeWindow(app, id);
  });
});

test('without a display the application fails with status 101 and says why', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = spawnSync(bin, [], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(result.status, 101);
  assert.match(result.stderr, /^Varno could not be run: cannot open display/);
});

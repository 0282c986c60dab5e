// The window follows the desktop's light or dark preference: dark from the start under a dark
// GTK theme, switched while it runs when the theme changes through XSETTINGS, and following the
// desktop portal's colour scheme without ever waiting for the portal.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import { closeWindow, findWindow, launch, makeHome, screenshots, startPortal, startReporter, stop, waitFor, x11 } from './app.mjs';

// Reports the page's scheme and backdrop once the page has loaded, and again on every change of the scheme,
// each with an id drawn once per page load.
function schemeScript(reportUrl) {
  return `(() => {
    const load = Math.random().toString(36).slice(2);
    const query = matchMedia('(prefers-color-scheme: dark)');
    const report = (kind) => fetch(${JSON.stringify(reportUrl)}, {
      method: 'POST',
      body: JSON.stringify({
        kind,
        load,
        dark: query.matches,
        body: getComputedStyle(document.body).backgroundColor,
        setup: getComputedStyle(document.getElementById('setup-screen')).backgroundColor,
      }),
    });
    query.addEventListener('change', () => report(query.matches ? 'to-dark' : 'to-light'));
    // The style sheet may still be on its way when this runs.
    if (document.readyState === 'complete') report('loaded');
    else addEventListener('load', () => report('loaded'), { once: true });
  })();`;
}

// Relative luminance (WCAG) of "rgb(r, g, b)" or "#rrggbb".
function luminance(colour) {
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour);
  const rgb = /^rgb\((\d+), (\d+), (\d+)\)$/.exec(colour);
  const channels = hex ? hex.slice(1).map((h) => parseInt(h, 16)) : rgb?.slice(1).map(Number);
  assert.ok(channels, `a colour: ${colour}`);
  const [r, g, b] = channels.map((c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// The colour drawn on screen near the window's top left corner, inside the page.
async function drawnColour(id) {
  const text = await x11('import', '-window', id, '-crop', '1x1+8+8', '-depth', '8', 'txt:-');
  return /#([0-9A-F]{6})/i.exec(text)[0];
}

const isDark = async (id) => luminance(await drawnColour(id)) < 0.05;
const isLight = async (id) => luminance(await drawnColour(id)) > 0.8;

// Only the theme each test chooses counts, not one forced by the caller's environment.
delete process.env.GTK_THEME;

describe('colour scheme of the window', () => {
  let reporter;
  before(async () => {
    reporter = await startReporter();
  });
  after(() => reporter.close());
  beforeEach(() => {
    reporter.reports.length = 0;
  });

  test('under a dark GTK theme the page and the window are dark from the start', async (t) => {
    const app = launch({ home: makeHome(), pageScript: schemeScript(reporter.url), env: { GTK_THEME: 'Adwaita:dark' } });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const loaded = await reporter.next('loaded');
    assert.equal(loaded.dark, true);
    assert.ok(luminance(loaded.body) < 0.05, `page background ${loaded.body}`);
    assert.ok(luminance(loaded.setup) < 0.05, `setup backdrop ${loaded.setup}`);
    await waitFor('a dark window', () => isDark(id));
    await x11('import', '-window', id, path.join(screenshots, 'window-dark.png'));
    const exit = await closeWindow(app, id);
    assert.equal(exit.code, 0, exit.stderr);
  });

  test('a theme change through XSETTINGS switches the open page, without a reload', async (t) => {
    const dir = mkdtempSync(path.join(tmpdir(), 'varno-xsettings-'));
    const config = path.join(dir, 'xsettingsd.conf');
    const theme = (name) => writeFileSync(config, `Net/ThemeName "${name}"\n`);
    theme('Adwaita');
    const settings = spawn('xsettingsd', ['-c', config], { stdio: ['ignore', 'ignore', 'pipe'] });
    t.after(() => settings.kill());
    let settingsLog = '';
    settings.stderr.on('data', (d) => (settingsLog += d));
    await waitFor('xsettingsd serving the screen', async () => /Took ownership of selection/.test(settingsLog));

    const reports = reporter.reports;
    const app = launch({ home: makeHome(), pageScript: schemeScript(reporter.url) });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const loaded = await reporter.next('loaded');
    assert.equal(loaded.dark, false);
    await waitFor('a light window', () => isLight(id));

    theme('Adwaita-dark');
    settings.kill('SIGHUP');
    const dark = await reporter.next('to-dark');
    assert.equal(dark.load, loaded.load, 'the same page, not reloaded');
    assert.ok(luminance(dark.body) < 0.05, `page background ${dark.body}`);
    await waitFor('the window drawn dark', () => isDark(id));

    theme('Adwaita');
    settings.kill('SIGHUP');
    const light = await reporter.next('to-light');
    assert.equal(light.load, loaded.load);
    await waitFor('the window drawn light again', () => isLight(id));
    assert.equal(reports.filter((r) => r.kind === 'loaded').length, 1);

    const exit = await closeWindow(app, id);
    assert.equal(exit.code, 0, exit.stderr);
  });

  test("the desktop portal's dark preference darkens the page, and its change signal switches it", async (t) => {
    const portal = await startPortal(1);
    t.after(() => portal.stop());
    const app = launch({ home: makeHome(), pageScript: schemeScript(reporter.url) });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    // The portal's answer may come before or after the page has loaded.
    const loaded = await reporter.next('loaded');
    if (!loaded.dark) await reporter.next('to-dark');
    await waitFor('the window drawn dark', () => isDark(id));

    await portal.set(0);
    const light = await reporter.next('to-light');
    assert.equal(light.load, loaded.load, 'the same page, not reloaded');
    await waitFor('the window drawn light', () => isLight(id));
    const exit = await closeWindow(app, id);
    assert.equal(exit.code, 0, exit.stderr);
  });

  test('a portal that never answers holds nothing up, and its later change still applies', async (t) => {
    const portal = await startPortal(1, '--stall');
    t.after(() => portal.stop());
    const app = launch({ home: makeHome(), pageScript: schemeScript(reporter.url) });
    t.after(() => stop(app));
    const id = await findWindow(app.child.pid);
    const loaded = await reporter.next('loaded');
    assert.equal(loaded.dark, false);

    await portal.set(1);
    const dark = await reporter.next('to-dark');
    assert.equal(dark.load, loaded.load);
    await waitFor('the window drawn dark', () => isDark(id));
    const exit = await closeWindow(app, id);
    assert.equal(exit.code, 0, exit.stderr);
  });
});

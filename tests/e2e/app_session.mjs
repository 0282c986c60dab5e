// A page session against the mock service: the rig plus the mock, with Claude Code present
// or not, an API key stored or not, and files seeded into HOME before the page loads.
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startMockService } from './mock_service.mjs';
import { startRig } from './rig.mjs';

/**
 * options:
 *   claude     true: a `claude` program on PATH (default false)
 *   apiKey     a key stored through save_api_key before the page loads
 *   mockArgs   command-line options of the mock service
 *   rules      mock rules scripted before the page loads
 *   files      { 'relative/path/in/HOME': content } written before the page loads
 *   clock      as for startRig
 */
export async function startSession(options = {}) {
  const mock = await startMockService(options.mockArgs);
  let rig;
  try {
    rig = await startRig({
      serviceOrigin: mock.origin,
      stubs: options.claude ? { claude: 'exit 0' } : {},
      clock: options.clock,
      open: false,
    });
    for (const [file, content] of Object.entries(options.files ?? {})) {
      await mkdir(path.dirname(path.join(rig.home, file)), { recursive: true });
      await writeFile(path.join(rig.home, file), content);
    }
    if (options.apiKey !== undefined) await rig.hostCall('save_api_key', { key: options.apiKey });
    if (options.rules) await mock.script(options.rules);
    await rig.open();
  } catch (err) {
    await rig?.close();
    await mock.close();
    throw err;
  }
  return {
    rig,
    mock,
    page: rig.page,
    async close() {
      await rig.close();
      await mock.close();
    },
  };
}

// A signed-in session on the Insights screen, once the demo website's articles are listed.
export async function startInsightsSession() {
  const session = await startSession({ claude: true, apiKey: 'vrn_k' });
  await waitForScreen(session.page, 'app');
  await session.page.locator('.nav-item[data-screen="insights"]').click();
  await session.page.locator('#articles-list .article-open').first().waitFor();
  return session;
}

// Polls `read` in real time until `accept(value)` holds; fails with the last value seen.
export async function eventually(read, accept, { timeout = 5000, what = 'a condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await read();
    if (accept(last)) return last;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}; last value: ${JSON.stringify(last)}`);
    await delay(20);
  }
}

export function textOf(page, selector) {
  return page.locator(selector).textContent();
}

export async function waitForText(page, selector, expected, timeout = 5000) {
  return eventually(() => textOf(page, selector), (t) => t === expected, { timeout, what: `${selector} = ${JSON.stringify(expected)}` });
}

// The ids of the top-level screens that are displayed.
export function shownScreens(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('.screen')].filter((s) => getComputedStyle(s).display !== 'none').map((s) => s.id));
}

export async function waitForScreen(page, id) {
  return eventually(() => shownScreens(page), (s) => s.length === 1 && s[0] === id, { what: `screen ${id}` });
}

// The page's timers run on Playwright's clock, host calls in real time: move the clock on
// one step at a time, each time giving the host's answer time to arrive (`progress`
// changes), until `done` holds.
export async function advanceUntil(page, done, { progress = async () => 0, step = 2000, limit = 400 } = {}) {
  for (let i = 0; i < limit; i++) {
    if (await done()) return;
    const before = await progress();
    await page.clock.runFor(step);
    const end = Date.now() + 1000;
    while ((await progress()) === before && !(await done()) && Date.now() < end) await delay(5);
  }
  assert.fail(`condition not reached after ${limit} clock steps`);
}

export async function pollRequests(mock) {
  return (await mock.requests()).filter((r) => r.target.startsWith('/api/auth/device/poll')).length;
}

// The settings file as the host wrote it.
export function settingsFile(home) {
  return readFile(path.join(home, '.varno/config'), 'utf8');
}

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { shownTime } from '../../ui/chat/history_text.js';
import {
  CHECK_CONNECTION, ServiceStatus, isUnreachable, loadedAtText, retryDelayMs, unreachableText,
} from '../../ui/service_status.js';
import { installPageGlobals } from './page_globals.mjs';

test('only a request that never reached the service counts as unreachable', () => {
  const cases = [
    ['error sending request for url (http://127.0.0.1:9/api/v1/websites)', true],
    ['request timed out for url (https://varno.example/api/v1/websites)', true],
    ['error decoding response body', false],
    ['response body too large for url (http://127.0.0.1:9/api/v1/websites)', false],
    ['No Varno config found. Please set up your API key.', false],
    ['Failed: error sending request for url (x)', false],
  ];
  for (const [text, expected] of cases) assert.equal(isUnreachable(text), expected, text);
});

test('the status line gives a time of today as HH:MM and of another day with its date', () => {
  const now = new Date(2026, 11, 16, 14, 30).getTime();
  const earlyToday = new Date(2026, 11, 16, 9, 5).getTime();
  const yesterday = new Date(2026, 11, 15, 23, 59).getTime();
  assert.equal(loadedAtText(earlyToday, now), '09:05');
  assert.equal(loadedAtText(yesterday, now), shownTime(yesterday));
  assert.equal(unreachableText(earlyToday, now), "Can't reach Varno. Showing what was loaded at 09:05.");
  assert.equal(unreachableText(null, now), CHECK_CONNECTION);
  assert.equal(CHECK_CONNECTION, "Can't reach Varno. Check your connection.");
});

test('retries wait 5 s, doubling up to 300 s', () => {
  const waits = [0, 1, 2, 3, 4, 5, 6, 7, 20].map(retryDelayMs);
  assert.deepEqual(waits, [5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000, 300000]);
});

// The status line's elements, a document whose visibility the test sets, and timers run by hand.
function statusPage() {
  const element = () => {
    const classes = new Set(['hidden']);
    return {
      textContent: '',
      attributes: {},
      setAttribute(name, value) { this.attributes[name] = value; },
      classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) },
    };
  };
  const elements = { 'service-status': element(), 'service-status-text': element() };
  const listeners = {};
  const timers = new Map();
  let nextTimer = 1;
  const document = {
    visibilityState: 'visible',
    getElementById: (id) => elements[id],
    addEventListener: (type, run) => { listeners[type] = run; },
  };
  installPageGlobals({
    document,
    window: { __VARNO__: { listen: async () => () => {} } },
    setTimeout: (run, ms) => { timers.set(nextTimer, { run, ms }); return nextTimer++; },
    clearTimeout: (id) => timers.delete(id),
  });
  return {
    document,
    line: () => (elements['service-status'].classList.contains('hidden') ? null : elements['service-status-text'].textContent),
    waits: () => [...timers.values()].map((t) => t.ms),
    // Fires the one pending timer and lets what it started settle.
    async fire() {
      assert.equal(timers.size, 1, 'one retry pending');
      const [[id, { run }]] = timers;
      timers.delete(id);
      run();
      await new Promise((resolve) => setImmediate(resolve));
    },
    async becomeVisible() {
      document.visibilityState = 'visible';
      listeners.visibilitychange();
      await new Promise((resolve) => setImmediate(resolve));
    },
  };
}

describe('ServiceStatus', () => {
  test('retries after growing waits while unreachable, and stops once the service answers', async () => {
    const page = statusPage();
    let reloads = 0;
    let reachable = false;
    const status = new ServiceStatus({
      reload: async () => {
        reloads++;
        if (reachable) status.answered();
        else status.unreachable(null);
      },
    });
    status.listen();
    status.unreachable(Date.now());
    // Every section reports the same outage: still one retry pending.
    status.unreachable(null);
    assert.match(page.line(), /^Can't reach Varno\. Showing what was loaded at \d\d:\d\d\.$/);
    assert.deepEqual(page.waits(), [5000]);
    await page.fire();
    assert.equal(reloads, 1);
    assert.deepEqual(page.waits(), [10000]);
    await page.fire();
    assert.deepEqual(page.waits(), [20000]);

    // Hidden, a due retry waits for the window to be shown.
    page.document.visibilityState = 'hidden';
    await page.fire();
    assert.equal(reloads, 2);
    reachable = true;
    await page.becomeVisible();
    assert.equal(reloads, 3);
    assert.equal(page.line(), null);
    assert.deepEqual(page.waits(), []);
  });

  test('an answer after an outage reloads the screens once; a refusal shows the service text', async () => {
    const page = statusPage();
    let reloads = 0;
    const status = new ServiceStatus({ reload: async () => { reloads++; } });
    status.answered();
    assert.equal(reloads, 0, 'no outage, nothing to reload');
    status.unreachable(null);
    assert.equal(page.line(), CHECK_CONNECTION);
    status.answered();
    status.answered();
    assert.equal(reloads, 1);
    assert.equal(page.line(), null);

    status.refused('Varno answered: Unauthorized');
    assert.equal(page.line(), 'Varno answered: Unauthorized');
    assert.deepEqual(page.waits(), [], 'an error answer is not retried by itself');
  });
});

// The service out of reach and back: an offline start with and without the last data seen, the
// service's own error answer, a failed Refresh that keeps what Insights shows, and the screens
// reloading by themselves once the service answers again (after the backoff, on Retry, or at
// once on the host's network-changed event).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { assertNoSeriousAxeFindings } from './a11y_checks.mjs';
import { eventually, waitForScreen } from './app_session.mjs';
import { startMockService } from './mock_service.mjs';
import { startRig } from './rig.mjs';
import { shoot } from './screens.mjs';

const CHECK_CONNECTION = "Can't reach Varno. Check your connection.";
const SHOWING_KEPT = /^Can't reach Varno\. Showing what was loaded at \d\d:\d\d\.$/;

// A signed-in user with the companion on PATH and the page's clock standing still (moved only
// by the test); the page is not loaded yet.
async function startOfflineApp() {
  const mock = await startMockService();
  const rig = await startRig({
    serviceOrigin: mock.origin,
    stubs: { claude: 'exit 0' },
    clock: { time: new Date() },
    open: false,
  });
  await rig.page.clock.pauseAt(new Date(Date.now() + 1000));
  await rig.hostCall('save_api_key', { key: 'vrn_k' });
  return {
    mock,
    rig,
    page: rig.page,
    async close() {
      await rig.close();
      await mock.close();
    },
  };
}

async function withOfflineApp(run) {
  const app = await startOfflineApp();
  try {
    await run(app);
    assert.deepEqual(app.rig.pageErrors(), []);
  } finally {
    await app.close();
  }
}

const statusLine = (page) => page.locator('#service-status:not(.hidden) #service-status-text').textContent();
const websiteNames = (page) => page.locator('#website-select option:not([value=""])').allTextContents();

async function waitForStatus(page, accept) {
  return eventually(() => page.locator('#service-status:not(.hidden)').count().then((n) => (n ? statusLine(page) : null)),
    accept, { timeout: 10000, what: 'the service status line' });
}

async function waitForNoStatus(page) {
  await page.locator('#service-status.hidden').waitFor({ state: 'attached', timeout: 10000 });
}

// Opens the app while the service answers and returns what Insights then shows.
async function openOnlineInsights(rig, page) {
  await rig.open();
  await waitForScreen(page, 'app');
  await openInsightsWithData(page);
  return insightsData(page);
}

async function openInsightsWithData(page) {
  await page.locator('.nav-item[data-screen="insights"]').click();
  await page.locator('#visibility-score').waitFor();
  await page.locator('#opportunities-list .opportunity-item').first().waitFor();
  await page.locator('#articles-list .article-item').first().waitFor();
}

async function websiteRequests(mock) {
  return (await mock.requests()).filter((r) => r.method === 'GET' && r.target === '/api/v1/websites').length;
}

// What each Insights section shows, for comparing before and after a failure.
function insightsData(page) {
  return page.evaluate(() => ({
    score: document.getElementById('visibility-score')?.textContent ?? null,
    opportunities: [...document.querySelectorAll('#opportunities-list .skill-item-name')].map((n) => n.textContent),
    articles: [...document.querySelectorAll('#articles-list .article-open')].map((n) => n.textContent),
  }));
}

describe('offline start', { timeout: 120000 }, () => {
  test('with nothing kept: the app with its status line, never onboarding; the service back after 5 s loads it', async () => {
    await withOfflineApp(async ({ mock, page, rig }) => {
      await mock.stop();
      await rig.open();
      await waitForScreen(page, 'app');
      assert.equal(await waitForStatus(page, (t) => t === CHECK_CONNECTION), CHECK_CONNECTION);
      assert.deepEqual(await websiteNames(page), []);
      await shoot(page, 'offline-nothing-kept', '#service-status');

      await mock.start();
      await page.clock.runFor(3000);
      assert.equal(await websiteRequests(mock), 0, 'no retry before its 5 s');
      await page.clock.runFor(2500);
      await waitForNoStatus(page);
      assert.deepEqual(await websiteNames(page), ['Acme', 'Globex Blog', 'https://initech.example']);
      await waitForScreen(page, 'app');
    });
  });

  test('with the websites and Insights kept: shown with their time, and reloaded on a network change', async () => {
    await withOfflineApp(async ({ mock, page, rig }) => {
      const online = await openOnlineInsights(rig, page);

      await mock.stop();
      await rig.open();
      await waitForScreen(page, 'app');
      await waitForStatus(page, (t) => SHOWING_KEPT.test(t));
      assert.deepEqual(await websiteNames(page), ['Acme', 'Globex Blog', 'https://initech.example']);
      await openInsightsWithData(page);
      assert.deepEqual(await insightsData(page), online);
      for (const section of ['visibility', 'opportunities', 'articles']) {
        const note = page.locator(`#insights-${section}-error`);
        await note.locator('.section-error-text', { hasText: CHECK_CONNECTION }).waitFor();
        assert.match(await note.locator('details code').textContent(), /^error sending request for url \(http:\/\/127\.0\.0\.1:\d+\/api\/v1\/websites\/w1\//);
        assert.equal(await note.locator('details summary').textContent(), 'Details');
        assert.equal(await note.getByRole('button', { name: 'Retry' }).count(), 1);
      }
      assert.equal(await page.locator('#screen-insights .error-text').count(), 0, 'no section replaced by an error line');
      await page.locator('#insights-opportunities-error details summary').click();
      await shoot(page, 'offline-insights-kept', '#screen-insights');
      // axe runs on the page's timers: from here on the clock runs.
      await page.clock.resume();
      await assertNoSeriousAxeFindings(page, 'insights offline');

      await mock.start();
      await page.evaluate(() => window.__VARNO__.invoke('event:emit', { event: 'network-changed', payload: { available: true } }));
      await waitForNoStatus(page);
      for (const section of ['visibility', 'opportunities', 'articles']) {
        await page.locator(`#insights-${section}-error.hidden`).waitFor({ state: 'attached', timeout: 10000 });
      }
      assert.deepEqual(await insightsData(page), online);
      assert.ok((await mock.requests()).some((r) => r.target.startsWith('/api/v1/websites/w1/opportunities')), 'Insights loaded again');
    });
  });

  test('an error answer of the service is told as such, neither onboarding nor offline', async () => {
    await withOfflineApp(async ({ mock, page, rig }) => {
      await mock.script({ path: '/api/v1/websites', method: 'GET', status: 401, json: { error: 'Unauthorized' }, times: 1 });
      await rig.open();
      await waitForScreen(page, 'app');
      assert.equal(await waitForStatus(page, (t) => t !== null), 'Varno answered: Unauthorized');
      await page.clock.runFor(310000);
      assert.equal(await websiteRequests(mock), 1, 'an error answer is not retried by itself');
      await page.locator('#service-status').getByRole('button', { name: 'Retry' }).click();
      await waitForNoStatus(page);
      await eventually(() => websiteNames(page), (names) => names.length === 3, { what: 'the websites listed' });
    });
  });
});

describe('a failed Refresh on Insights', { timeout: 120000 }, () => {
  test('keeps what is shown, says why beside each section, and reloads once the service is back', async () => {
    await withOfflineApp(async ({ mock, page, rig }) => {
      const online = await openOnlineInsights(rig, page);

      await mock.stop();
      await page.getByRole('button', { name: 'Refresh' }).click();
      await page.locator('#insights-visibility-error:not(.hidden) .section-error-text').waitFor();
      await waitForStatus(page, (t) => SHOWING_KEPT.test(t));
      assert.deepEqual(await insightsData(page), online);
      for (const section of ['opportunities', 'articles']) {
        await page.locator(`#insights-${section}-error .section-error-text`, { hasText: CHECK_CONNECTION }).waitFor();
      }

      // Back after the first retry's 5 s: the sections load again and the notes go.
      await mock.start();
      await page.clock.runFor(5500);
      await waitForNoStatus(page);
      await page.locator('#insights-visibility-error.hidden').waitFor({ state: 'attached', timeout: 10000 });
      await eventually(() => mock.requests(), (requests) => requests.some((r) => r.target.startsWith('/api/v1/websites/w1/articles')),
        { what: 'the articles loaded again' });
      assert.deepEqual(await insightsData(page), online);
    });
  });

  test('a section that had nothing to keep says so in place, with Details and Retry beside it', async () => {
    await withOfflineApp(async ({ mock, page, rig }) => {
      await rig.open();
      await waitForScreen(page, 'app');
      await page.locator('#website-select').selectOption('w2');
      await page.locator('.nav-item[data-screen="insights"]').click();
      await page.locator('#opportunities-list', { hasText: 'No opportunities yet' }).waitFor();

      await mock.stop();
      await page.getByRole('button', { name: 'Refresh' }).click();
      await page.locator('#opportunities-list .error-text', { hasText: CHECK_CONNECTION }).waitFor();
      const note = page.locator('#insights-opportunities-error');
      assert.equal(await note.locator('.section-error-text').count(), 0, 'the message is said once, in the list');
      assert.match(await note.locator('details code').textContent(), /^error sending request for url \(/);

      await mock.start();
      await note.getByRole('button', { name: 'Retry' }).click();
      await page.locator('#opportunities-list', { hasText: 'No opportunities yet' }).waitFor();
      await page.locator('#insights-opportunities-error.hidden').waitFor({ state: 'attached' });
    });
  });
});

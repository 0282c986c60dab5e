// Lists of any length on the Insights screen: 100,000 opportunities and 100,000 articles from the
// service fill their lists to the last row, in order, with no error and no "Showing the first 20".
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startSession, waitForScreen } from './app_session.mjs';

const COUNT = 100000;

const opportunities = Array.from({ length: COUNT }, (_, i) => ({ id: `o${i}`, prompt: `question ${i}`, score: i % 100 }));
const articles = Array.from({ length: COUNT }, (_, i) => ({
  id: `a${i}`, title: `Article ${i}`, status: i % 2 ? 'draft' : 'published', updatedAt: '2025-05-30T10:00:00Z',
}));

describe('insights: lists of any length', { timeout: 300000 }, () => {
  let session;
  before(async () => {
    session = await startSession({ claude: true, apiKey: 'vrn_k', rules: [
      { method: 'GET', path: '/api/v1/websites/w1/opportunities', json: { data: opportunities } },
      { method: 'GET', path: '/api/v1/websites/w1/articles', json: { data: articles } },
    ] });
  });
  after(async () => {
    await session?.close();
  });

  test(`${COUNT} opportunities and ${COUNT} articles fill their lists, and no error shows`, async () => {
    const { page } = session;
    await waitForScreen(page, 'app');
    await page.locator('.nav-item[data-screen="insights"]').click();
    await page.locator('#visibility-score').waitFor();
    // The first rows come at once; the rest in pieces, one each frame.
    await page.locator('#opportunities-list .opportunity-item').first().waitFor();
    await page.locator('#articles-list .article-item').first().waitFor();
    await page.waitForFunction((count) => ['opportunities-list', 'articles-list']
      .every((id) => document.querySelectorAll(`#${id} [role="listitem"]`).length === count), COUNT, { timeout: 240000, polling: 200 });

    const rows = await page.evaluate(() => {
      const names = (id, selector) => [...document.querySelectorAll(`#${id} [role="listitem"]`)]
        .map((row) => row.querySelector(selector)?.textContent ?? null);
      return { opportunities: names('opportunities-list', '.skill-item-name'), articles: names('articles-list', '.article-open') };
    });
    assert.ok(rows.opportunities.every((text, i) => text === `question ${i}`), 'opportunities in order');
    assert.ok(rows.articles.every((text, i) => text === `Article ${i}`), 'articles in order');
    assert.equal(await page.locator('#articles-note').textContent(), '');
    assert.equal(await page.locator('#screen-insights .error-text').count(), 0);
    assert.equal(await page.locator('#screen-insights .insights-state', { hasText: 'Loading...' }).count(), 0);
    assert.deepEqual(session.rig.pageErrors(), []);
  });
});

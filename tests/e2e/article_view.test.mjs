// An article's own view on the Insights screen: it takes the place of the screen's sections, the
// whole row of the list opens it (by mouse and by keyboard), "← All articles" returns to the list
// where it was scrolled, the list is sorted and searched, and a save shows the service's date.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { eventually, startInsightsSession } from './app_session.mjs';
import { assertFits } from './layout_checks.mjs';
import { shoot } from './screens.mjs';

const DEMO = { a1: 'How to choose a warehouse robot', a2: 'Robots versus conveyors',
  a3: 'Café logistics: naïve routing vs. smart fleets', a4: 'The true cost of warehouse automation',
  a5: 'Five signs you have outgrown manual picking' };

const titles = (page) => page.locator('#articles-list .article-open').allTextContents();
const visible = (page, selector) => page.locator(selector).isVisible();

// The date as the page writes it (shortDate: the local date format).
const pageDate = (page, iso) => page.evaluate((value) => new Intl.DateTimeFormat().format(value ? new Date(value) : new Date()), iso);

async function backToList(page) {
  await page.getByRole('button', { name: '← All articles' }).click();
  await page.locator('#insights-sections').waitFor();
}

describe('the article view', { timeout: 300000 }, () => {
  let session;
  let page;
  let mock;
  before(async () => {
    session = await startInsightsSession();
    ({ page, mock } = session);
  });
  after(async () => {
    assert.deepEqual(session.rig.pageErrors(), []);
    await session?.close();
  });

  test('opening an article replaces the sections: title once, status, date, actions, content, comments', async () => {
    await page.locator('#articles-list .article-open', { hasText: DEMO.a1 }).click();
    await page.locator('#article-read h1').waitFor();
    for (const section of ['#insights-visibility', '#insights-opportunities', '#insights-articles']) {
      assert.equal(await visible(page, section), false, section);
    }
    assert.equal(await page.getByRole('heading', { name: DEMO.a1 }).count(), 1, 'the title once: the content opens with it');
    assert.equal(await page.locator('#article-meta .status-badge').textContent(), 'draft');
    assert.match(await page.locator('#article-meta').textContent(), new RegExp(`Updated ${await pageDate(page, '2025-05-30T10:00:00Z')}`));
    for (const name of ['Read', 'Review source', 'Edit', 'Publish']) {
      assert.ok(await page.getByRole('button', { name, exact: true }).isVisible(), name);
    }
    await page.locator('#comments-list .comment-item', { hasText: 'Name a model here.' }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'article-view', 'the focus moves to the article');
    await shoot(page, 'article-view', '#screen-insights');
    await assertFits(session.rig, 'article-view', { scroller: '.main-content' });

    await mock.script({ method: 'GET', path: '/api/v1/websites/w1/articles/a2', times: 1,
      json: { data: { id: 'a2', title: DEMO.a2, status: 'published', content: 'Both move boxes.' } } });
    await backToList(page);
    await page.locator('#articles-list .article-open', { hasText: DEMO.a2 }).click();
    await page.locator('#article-read p', { hasText: 'Both move boxes.' }).waitFor();
    assert.equal(await page.locator('#article-title').textContent(), DEMO.a2);
    assert.ok(await visible(page, '#article-title'), 'without a heading of its title, the content gets the title above it');
    await backToList(page);
  });

  test('the whole row opens the article, by mouse and by keyboard', async (t) => {
    await t.test('a click on the row\'s far end, away from the title', async () => {
      const row = await page.locator('#articles-list .article-item', { hasText: DEMO.a5 }).boundingBox();
      await page.mouse.click(row.x + row.width - 10, row.y + row.height - 6);
      await page.locator('#article-read h1', { hasText: 'Five signs' }).waitFor();
      await backToList(page);
    });
    await t.test('Enter on the focused row', async () => {
      await page.locator('#articles-list .article-item', { hasText: DEMO.a3 }).locator('.article-open').focus();
      await page.keyboard.press('Enter');
      await page.locator('#article-read h1', { hasText: 'Café logistics' }).waitFor();
      await backToList(page);
    });
  });

  test('sorted newest first by default or by title; the search keeps titles that hold its text', async () => {
    assert.deepEqual(await titles(page), [DEMO.a1, DEMO.a3, DEMO.a5, DEMO.a2, DEMO.a4], 'newest first');
    await page.locator('#articles-sort').selectOption('title');
    assert.deepEqual(await titles(page), [DEMO.a3, DEMO.a5, DEMO.a1, DEMO.a2, DEMO.a4]);
    await page.locator('#articles-search').fill('WAREHOUSE');
    assert.deepEqual(await titles(page), [DEMO.a1, DEMO.a4]);
    await page.locator('#articles-search').fill('cafe');
    assert.deepEqual(await titles(page), [DEMO.a3]);
    await shoot(page, 'article-list-search', '#insights-articles');
    await page.locator('#articles-search').fill('drones');
    await page.locator('#articles-list .insights-state', { hasText: 'No article titles hold “drones”' }).waitFor();
    await page.locator('#articles-search').fill('');
    await page.locator('#articles-sort').selectOption('newest');
    assert.deepEqual(await titles(page), [DEMO.a1, DEMO.a3, DEMO.a5, DEMO.a2, DEMO.a4]);
  });

  test('"← All articles" returns to the list where it was scrolled', async () => {
    const many = Array.from({ length: 60 }, (_, i) => ({
      id: `m${i}`, title: `Article ${String(i).padStart(2, '0')}`, status: 'draft', updatedAt: `2025-06-${String(30 - (i % 30)).padStart(2, '0')}T10:00:00Z`,
    }));
    await mock.script({ method: 'GET', path: '/api/v1/websites/w1/articles', json: { data: many }, times: 1 });
    await page.locator('#articles-sort').selectOption('title');
    await page.getByRole('button', { name: 'Refresh' }).click();
    await eventually(() => titles(page), (l) => l.length === 60, { what: '60 articles' });
    const row = page.locator('#articles-list .article-open', { hasText: 'Article 41' });
    await row.evaluate((el) => el.scrollIntoView({ block: 'center' }));
    const scrolled = await page.locator('.main-content').evaluate((el) => el.scrollTop);
    assert.ok(scrolled > 500, `the list is scrolled (${scrolled})`);
    await row.click();
    await page.locator('#article-view').waitFor();
    assert.equal(await page.locator('.main-content').evaluate((el) => el.scrollTop), 0, 'the article opens at its top');
    await backToList(page);
    assert.equal(await page.locator('.main-content').evaluate((el) => el.scrollTop), scrolled);
    assert.ok(await row.isVisible());
    await page.locator('#articles-sort').selectOption('newest');
    await page.getByRole('button', { name: 'Refresh' }).click();
    await eventually(() => titles(page), (l) => l.length === 5, { what: 'the demo articles again' });
  });

  test('after a save the "Updated" date is the service\'s, or the time of the save when it sends none', async (t) => {
    const save = async (text) => {
      await page.getByRole('button', { name: 'Edit', exact: true }).click();
      await page.locator('#article-editor').fill(text);
      await page.getByRole('button', { name: 'Save', exact: true }).click();
      await page.locator('#article-status', { hasText: 'Saved' }).waitFor();
    };
    await t.test('the date the service returns, in the view and in the list, first of the newest', async () => {
      await page.locator('#articles-list .article-open', { hasText: DEMO.a4 }).click();
      await page.locator('#article-read h1').waitFor();
      await mock.script({ method: 'PATCH', path: '/api/v1/websites/w1/articles/a4', times: 1,
        json: { data: { id: 'a4', title: DEMO.a4, status: 'published', content: '# Costs', updatedAt: '2026-07-04T12:00:00Z' } } });
      await save('# Costs');
      const date = await pageDate(page, '2026-07-04T12:00:00Z');
      assert.match(await page.locator('#article-meta').textContent(), new RegExp(`Updated ${date}`));
      await backToList(page);
      assert.equal((await titles(page))[0], DEMO.a4);
      const facts = page.locator('#articles-list .article-item', { hasText: DEMO.a4 }).locator('.article-facts');
      assert.match(await facts.textContent(), new RegExp(`Updated ${date}`));
    });
    await t.test('no date from the service: the time of the save', async () => {
      await page.locator('#articles-list .article-open', { hasText: DEMO.a2 }).click();
      await page.locator('#article-read h1').waitFor();
      await mock.script({ method: 'PATCH', path: '/api/v1/websites/w1/articles/a2', times: 1, json: { data: { id: 'a2' } } });
      await save('# Robots versus conveyors\n\nStill both move boxes.');
      assert.match(await page.locator('#article-meta').textContent(), new RegExp(`Updated ${await pageDate(page, null)}`));
      await backToList(page);
    });
  });
});

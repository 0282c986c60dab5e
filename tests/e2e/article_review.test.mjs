// Review on the rendered article: a passage selected in it is sent at its exact string positions
// in the Markdown source, a selection that does not stand verbatim in the source is refused, open
// comments are marked where their positions point (a click shows the comment), and a comment
// whose text has changed since is told so.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startInsightsSession } from './app_session.mjs';
import { shoot } from './screens.mjs';

const A1 = '# How to choose a warehouse robot\n\nStart with the aisle width.\n\n## What to measure\n\n'
  + '- Aisle width and turning space\n- Peak orders per hour\n- Shelf height\n\n'
  + 'A robot that cannot turn in your aisles is **no robot at all**.';
const A3 = '# Café logistics\n\nNaïve routing wastes 30 % of a shift — smart fleets 🤖 fix that.';
const REFUSED = 'Select text within one paragraph, list item or heading.';
const TITLES = { a1: 'How to choose a warehouse robot', a3: 'Café logistics: naïve routing vs. smart fleets',
  a4: 'The true cost of warehouse automation' };

async function openArticle(page, id) {
  if (await page.locator('#article-view').isVisible()) await page.getByRole('button', { name: '← All articles' }).click();
  await page.locator('#articles-list .article-open', { hasText: TITLES[id] }).click();
  await page.locator('#article-read [data-sourcepos]').first().waitFor();
}

/**
 * Selects rendered text of the article as a reader's drag would: from the start of the first
 * `from` in the article's text to the end of the first `to` at or after it.
 */
function selectRendered(page, from, to = from) {
  return page.locator('#article-read').evaluate((root, [first, last]) => {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    const nodes = [];
    let text = '';
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      nodes.push([node, text.length]);
      text += node.data;
    }
    const start = text.indexOf(first);
    const end = text.indexOf(last, start) + last.length;
    if (start === -1 || end < start + last.length) throw new Error(`not in the article: ${first} … ${last}`);
    const at = (offset, isEnd) => {
      const [node, base] = nodes.findLast(([n, b]) => (isEnd ? b < offset : b <= offset));
      return [node, offset - base];
    };
    window.getSelection().setBaseAndExtent(...at(start, false), ...at(end, true));
  }, [from, to]);
}

async function postedComments(mock, id) {
  return (await mock.requests())
    .filter((r) => r.method === 'POST' && r.target === `/api/v1/websites/w1/articles/${id}/comments`)
    .map((r) => JSON.parse(r.body));
}

const marks = (page) => page.locator('#article-read mark.comment-mark').allTextContents();

describe('review on the rendered article', { timeout: 300000 }, () => {
  let session;
  let page;
  let mock;
  let A4;
  before(async () => {
    session = await startInsightsSession();
    ({ page, mock } = session);
    A4 = (await session.rig.bridgeCall('get_article', { websiteId: 'w1', articleId: 'a4' })).data.content;
  });
  after(async () => {
    assert.deepEqual(session.rig.pageErrors(), []);
    await session?.close();
  });

  test('a selection lands at its exact string positions in the source', async (t) => {
    const at = (content, text) => content.indexOf(text);
    // [name, article, content, first text, last text, start, end]
    const CASES = [
      ['start', 'a1', A1, 'How', 'How', 2, 5],
      ['middle', 'a1', A1, 'aisle width', 'aisle width', 50, 61],
      ['end, from inside the emphasis', 'a1', A1, 'robot at all', '.', at(A1, 'robot at all**'), A1.length],
      ['across emphasis', 'a1', A1, 'your aisles', 'no robot', at(A1, 'your aisles'), at(A1, 'no robot') + 'no robot'.length],
      ['inside a list item', 'a1', A1, 'orders per', 'orders per', at(A1, 'orders per'), at(A1, 'orders per') + 10],
      ['non-ASCII, an emoji last', 'a3', A3, 'smart fleets 🤖', 'smart fleets 🤖', at(A3, 'smart'), at(A3, 'smart') + 15],
      ['non-ASCII at the start', 'a3', A3, 'Naïve', 'Naïve', at(A3, 'Naïve'), at(A3, 'Naïve') + 5],
      ['a nested list item', 'a4', null, 'charging points', 'charging points', null, null],
    ];
    for (const [name, id, given, first, last, givenStart, givenEnd] of CASES) {
      await t.test(name, async () => {
        const content = given ?? A4;
        const start = givenStart ?? at(content, first);
        const end = givenEnd ?? start + first.length;
        await openArticle(page, id);
        await selectRendered(page, first, last);
        await page.locator('#read-selection', { hasText: `Selected: “${content.slice(start, end)}”` }).waitFor();
        await page.locator('#read-comment').fill(`On ${name}`);
        await page.locator('#article-read-comment').getByRole('button', { name: 'Add comment' }).click();
        await page.locator('#article-status', { hasText: 'Comment added' }).waitFor();
        assert.deepEqual((await postedComments(mock, id)).at(-1), {
          selectedText: content.slice(start, end), startOffset: start, endOffset: end, comment: `On ${name}`,
        });
        assert.equal(await page.locator('#read-comment').inputValue(), '');
      });
    }
  });

  test('a selection that does not stand verbatim in the source is refused and nothing is sent', async (t) => {
    const CASES = [
      ['inside a table cell', 'a4', 'Robots', 'Robots'],
      ['across a table cell boundary', 'a4', '$$$', 'once'],
      ['inside a code block', 'a4', 'yearly_cost', 'yearly_cost'],
      ['from a paragraph into a table cell', 'a4', 'Count every', 'Item'],
    ];
    for (const [name, id, first, last] of CASES) {
      await t.test(name, async () => {
        await openArticle(page, id);
        const before = (await postedComments(mock, id)).length;
        await selectRendered(page, first, last);
        await page.locator('#read-selection.error-text', { hasText: REFUSED }).waitFor();
        await page.locator('#read-comment').fill('Refused');
        await page.locator('#article-read-comment').getByRole('button', { name: 'Add comment' }).click();
        await page.locator('#article-status.error-text', { hasText: REFUSED }).waitFor();
        assert.equal((await postedComments(mock, id)).length, before);
      });
    }
    await shoot(page, 'article-review-refused', '#article-view');
  });

  test('open comments are marked where they point; a click on a mark shows its comment', async () => {
    await openArticle(page, 'a1');
    await page.locator('#comments-list .comment-item', { hasText: 'On across emphasis' }).waitFor();
    // c1 (open) and the comments added above; c2 is resolved and has no mark.
    await page.locator('#article-read mark.comment-mark', { hasText: 'warehouse robot' }).waitFor();
    // "no robot" (across the emphasis) and "robot at all**." (the end) overlap on "robot".
    assert.deepEqual(await marks(page),
      ['How', 'warehouse robot', 'aisle width', 'orders per', 'your aisles is ', 'no ', 'robot', ' at all', '.']);
    assert.equal(await page.locator('#article-read strong mark').count(), 3, 'marks stay inside the emphasis');
    assert.equal(await page.locator('#article-read strong').textContent(), 'no robot at all', 'the text is unchanged');
    await shoot(page, 'article-review-marks', '#article-read');

    await page.locator('#article-read mark.comment-mark', { hasText: 'warehouse robot' }).click();
    await page.waitForFunction(() => document.activeElement?.classList.contains('comment-item'));
    assert.equal(await page.evaluate(() => document.activeElement.querySelector('.skill-item-name').textContent), 'Name a model here.');
    assert.ok(await page.locator('#comments-list .comment-item:focus').isVisible());
  });

  test('after the article changed, a comment whose text moved is listed as changed and not marked', async () => {
    await openArticle(page, 'a3');
    await page.locator('#article-read mark.comment-mark', { hasText: 'smart fleets 🤖' }).waitFor();
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.locator('#article-editor').fill(A3.replace('Naïve', 'Plain naïve'));
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.locator('#article-status', { hasText: 'Saved' }).waitFor();
    const changed = page.locator('#comments-list .comment-item', { hasText: 'On non-ASCII, an emoji last' });
    await changed.locator('.skill-item-path', { hasText: 'Open · Text changed since this comment' }).waitFor();
    assert.equal(await page.locator('#article-read mark.comment-mark').count(), 0);
    await shoot(page, 'article-review-changed', '#comments-list');
  });

  test('the source review stays for the keyboard, beside the rendered one', async () => {
    await openArticle(page, 'a1');
    await page.getByRole('button', { name: 'Review source', exact: true }).click();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'review-text');
    assert.equal(await page.locator('#article-read-comment').isVisible(), false);
    await page.getByRole('button', { name: 'Read', exact: true }).click();
    assert.equal(await page.locator('#article-read-comment').isVisible(), true);
  });
});

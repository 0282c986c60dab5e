// The Insights screen: visibility, opportunities, articles, comments with exact offsets,
// resolve, publish (and its panel's keys), edit (and a failed save keeping the text), a website
// switch racing a slow answer, adding a website, error states, axe and the keyboard. Each block
// starts its own session with its own mock service, scripted with the answers its tests
// assert (insights_answers.mjs); changes a test makes go through the mock's own data.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { assertNoSeriousAxeFindings, tabTo } from './a11y_checks.mjs';
import { eventually, startSession, waitForScreen } from './app_session.mjs';
import { startChatRig } from './chat_rig.mjs';
import { COMPOSING_ENTERS } from './composition.mjs';
import { assertFits } from './layout_checks.mjs';
import {
  A1, A3, articleListRules, articleRules, commentRules, emptyWebsiteRules, screenRules, websiteRules,
} from './insights_answers.mjs';
import { scriptMock } from './mock_service.mjs';
import { shoot } from './screens.mjs';

const texts = (page, selector) => page.locator(selector).allTextContents();

// The table of mail links the host's and the page's unit tests read.
const MAIL_LINKS = JSON.parse(readFileSync(new URL('../cases/mail_links.json', import.meta.url), 'utf8'));

// Requests the page made to the service, as [method, target, parsed body].
async function serviceCalls(mock, method, target) {
  return (await mock.requests())
    .filter((r) => r.method === method && r.target.startsWith(target))
    .map((r) => [r.method, r.target, r.body ? JSON.parse(r.body) : null]);
}

async function openInsights(page) {
  await waitForScreen(page, 'app');
  await page.locator('.nav-item[data-screen="insights"]').click();
  await page.locator('#visibility-score').waitFor();
}

async function openArticle(page, title) {
  if (await page.locator('#article-view').isVisible()) await page.getByRole('button', { name: '← All articles' }).click();
  await page.locator('#articles-list .article-open', { hasText: title }).click();
  await page.locator('#article-actions:not(.hidden)').waitFor();
}

// The session of the running block, on the Insights screen of a signed-in user whose mock
// service answers `rules` before its own data. Blocks run one after the other.
let session;
let page;
let mock;
function sessionPerBlock(rules) {
  before(async () => {
    session = undefined;
    session = await startSession({ claude: true, apiKey: 'vrn_k', rules });
    ({ page, mock } = session);
    await openInsights(page);
  });
  after(async () => {
    try {
      if (session) assert.deepEqual(session.rig.pageErrors(), []);
    } finally {
      await session?.close();
    }
  });
}

describe('insights: visibility and opportunities', { timeout: 300000 }, () => {
  sessionPerBlock([...websiteRules(), ...screenRules(), ...articleListRules(), ...articleRules(['a1']),
    ...commentRules(['a1'])]);

  test('the nav item stands between Chat and Help', async () => {
    assert.deepEqual(await page.locator('.sidebar-nav .nav-item').evaluateAll((items) => items.map((i) => i.dataset.screen)),
      ['chat', 'insights', 'help', 'settings']);
    assert.equal(await page.locator('.nav-item[data-screen="insights"]').getAttribute('aria-current'), 'page');
  });

  test('visibility: score, mentions, rank, competitors and the chart without style attributes', async () => {
    assert.equal(await page.locator('#visibility-score').textContent(), '25%');
    assert.equal(await page.locator('#visibility-mentions').textContent(), '25 of 100');
    assert.equal(await page.locator('#visibility-rank').textContent(), '#2 of 5');
    assert.deepEqual(await texts(page, '#competitors-list .skill-item-name'), ['Globex', 'Initech', 'Umbrella', 'Hooli']);
    assert.deepEqual(await texts(page, '#competitors-list .skill-item-path'),
      ['40 mentions · rank #1', '20 mentions · rank #3', '10 mentions · rank #4', '5 mentions · rank #5']);
    const bars = await page.locator('.chart-row').evaluateAll((rows) => rows.map((r) => [
      r.querySelector('.chart-label').textContent, r.querySelector('.chart-fill').getAttribute('width'),
      r.querySelector('.chart-value').textContent, r.classList.contains('own')]));
    assert.deepEqual(bars, [
      ['Acme', '25', '25%', true], ['Globex', '40', '40%', false], ['Initech', '20', '20%', false],
      ['Umbrella', '10', '10%', false], ['Hooli', '5', '5%', false],
    ]);
    assert.equal(await page.locator('.chart-rows').getAttribute('aria-labelledby'), 'visibility-chart-caption');
    assert.equal(await page.locator('#screen-insights [style]').count(), 0);
    await shoot(page, 'insights-visibility', '#screen-insights');
  });

  test('opportunities: text from prompt, title or topic, score and cited competitors when present', async () => {
    const rows = await page.locator('#opportunities-list .opportunity-item').evaluateAll((items) => items.map((i) => [
      i.querySelector('.skill-item-name').textContent, i.querySelector('.skill-item-path')?.textContent ?? null]));
    assert.deepEqual(rows, [
      ['best warehouse robots for small teams', 'Score 87 · Cited: Globex'],
      ['how much does warehouse automation cost', 'Score 64 · Cited: Globex, Initech'],
      ['Is a "lights-out" warehouse realistic in 2025?', 'Score 41'],
      ['robot safety standards', 'Score 22'],
    ]);
    await shoot(page, 'insights-opportunities', '#insights-opportunities');
  });

  test('the filled screen fits at 900 × 600 and 1100 × 750', async () => {
    await assertFits(session.rig, 'insights', { scroller: '.main-content' });
  });

  test('axe finds nothing serious in any state of the screen', async () => {
    await page.locator('#website-select').selectOption('w1');
    await page.locator('#visibility-score').waitFor();
    await assertNoSeriousAxeFindings(page, 'insights');
    await openArticle(page, 'How to choose a warehouse robot');
    await assertNoSeriousAxeFindings(page, 'article');
    for (const mode of ['Review source', 'Edit']) {
      await page.getByRole('button', { name: mode, exact: true }).click();
      await assertNoSeriousAxeFindings(page, `article ${mode}`);
    }
    await page.getByRole('button', { name: 'Discard changes' }).click();
    await page.getByRole('button', { name: 'Add website' }).click();
    await assertNoSeriousAxeFindings(page, 'add website');
    await page.keyboard.press('Escape');
  });
});

describe('insights: articles', { timeout: 300000 }, () => {
  sessionPerBlock([...websiteRules(), ...screenRules(), ...articleListRules(),
    ...articleRules(['a1', 'a2', 'a4']), ...commentRules(['a1', 'a2', 'a4'])]);

  test('articles: the list, the status filter and "Showing the first 20"', async () => {
    const list = () => texts(page, '#articles-list .article-open');
    // Newest first.
    assert.deepEqual(await list(), ['How to choose a warehouse robot', 'Café logistics: naïve routing vs. smart fleets',
      'Five signs you have outgrown manual picking', 'Robots versus conveyors',
      'The true cost of warehouse automation']);
    assert.equal(await page.locator('#articles-note').textContent(), '');
    await page.locator('#articles-status').selectOption('draft');
    await eventually(list, (l) => l.length === 3, { what: 'drafts' });
    await page.locator('#articles-status').selectOption('published');
    await eventually(list, (l) => l.length === 2, { what: 'published' });
    const targets = (await serviceCalls(mock, 'GET', '/api/v1/websites/w1/articles?')).map((c) => c[1]);
    assert.deepEqual(targets.slice(-3), ['/api/v1/websites/w1/articles?pageSize=20',
      '/api/v1/websites/w1/articles?pageSize=20&status=draft', '/api/v1/websites/w1/articles?pageSize=20&status=published']);

    const twenty = Array.from({ length: 20 }, (_, i) => ({ id: `p${i}`, title: `Article ${i}`, status: 'draft' }));
    await mock.script({ method: 'GET', path: '/api/v1/websites/w1/articles', json: { data: twenty }, times: 1 });
    await page.locator('#articles-status').selectOption('');
    await eventually(list, (l) => l.length === 20, { what: '20 articles' });
    assert.equal(await page.locator('#articles-note').textContent(), 'Showing the first 20');
    await shoot(page, 'insights-articles-first-20', '#insights-articles');
    await page.locator('#articles-status').selectOption('draft');
    await page.locator('#articles-status').selectOption('');
    await eventually(list, (l) => l.length === 5, { what: 'the demo articles again' });
    assert.equal(await page.locator('#articles-note').isVisible(), false);
  });

  test('an article: rendered content, published address and comments', async () => {
    await openArticle(page, 'How to choose a warehouse robot');
    assert.equal(await page.locator('#article-read h1').textContent(), 'How to choose a warehouse robot');
    assert.equal(await page.locator('#article-read strong').textContent(), 'no robot at all');
    assert.deepEqual(await texts(page, '#article-read li'), ['Aisle width and turning space', 'Peak orders per hour', 'Shelf height']);
    assert.equal(await page.locator('#article-published').isVisible(), false);
    const comments = await page.locator('#comments-list .comment-item').evaluateAll((items) => items.map((i) => [
      i.querySelector('.comment-quote').textContent, i.querySelector('.skill-item-name').textContent,
      i.querySelector('.skill-item-path').textContent, i.querySelector('button')?.textContent ?? null]));
    assert.deepEqual(comments, [
      ['warehouse robot', 'Name a model here.', 'Open', 'Resolve'],
      ['aisle width', 'Give the usual range in metres.', 'Resolved', null],
    ]);
    await shoot(page, 'insights-article', '#article-view');
    await assertFits(session.rig, 'insights-article', { scroller: '.main-content' });

    await openArticle(page, 'Robots versus conveyors');
    assert.equal(await page.locator('#article-published-link').textContent(), 'https://acme.example/blog/robots-versus-conveyors');
    await page.locator('#article-published-link').click();
    const opened = await session.rig.waitForCalls('xdg-open');
    assert.deepEqual(opened.at(-1), ['https://acme.example/blog/robots-versus-conveyors']);
  });

  test('an article renders as CommonMark: ordered and nested lists, a table, code as written, no raw HTML', async () => {
    await openArticle(page, 'The true cost of warehouse automation');
    await page.locator('#article-read ol').first().waitFor();
    assert.deepEqual(await page.locator('#article-read > ol > li').evaluateAll((items) => items.map((li) => li.firstChild.textContent.trim())),
      ['The robots', 'The changes to the building', 'Training']);
    assert.deepEqual(await texts(page, '#article-read ol > li > ul > li'), ['charging points', 'wider aisles']);
    assert.deepEqual(await texts(page, '#article-read th'), ['Item', 'Cost', 'Paid']);
    assert.deepEqual(await texts(page, '#article-read td'), ['Robots', '$$$', 'once', 'Training', '$', 'every year']);
    assert.equal(await page.locator('#article-read pre code').textContent(),
      'def yearly_cost(robots, staff):\n    if robots != 0:\n        return robots * 1200 + staff * 300\n\n    return staff * 300\n');
    await shoot(page, 'insights-article-commonmark', '#article-read');

    const hostile = '## Six\n\n<script>window.__xss=1</script>\n\nA <img src=x onerror="window.__xss=1"> b '
      + '![a chart](https://e.example/c.png) [j](javascript:window.__xss=1) [r](/relative) [f](ftp://e.example/x) '
      + '[ok](https://e.example/ok)\n\n###### six';
    await mock.script({ method: 'GET', path: '/api/v1/websites/w1/articles/a2', times: 1,
      json: { data: { id: 'a2', title: 'Robots versus conveyors', status: 'published', content: hostile } } });
    await openArticle(page, 'Robots versus conveyors');
    await page.locator('#article-read h6').waitFor();
    assert.equal(await page.locator('#article-read script, #article-read img, #article-read [onerror]').count(), 0);
    assert.deepEqual(await page.locator('#article-read a').evaluateAll((links) => links.map((a) => [a.textContent, a.getAttribute('href'), a.target])),
      [['ok', 'https://e.example/ok', '_blank']]);
    assert.equal(await page.locator('#article-read p').nth(0).textContent(),
      'A  b a chart j r (/relative) f (ftp://e.example/x) ok');
    assert.equal(await page.evaluate(() => window.__xss), undefined);
  });

  test('edit shows a live preview, beside the text when wide and below it when narrow', async () => {
    await openArticle(page, 'How to choose a warehouse robot');
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.locator('#article-preview h1').waitFor();
    await page.locator('#article-editor').fill('# Fresh\n\n1. one\n2. two');
    await page.locator('#article-preview ol').waitFor();
    assert.equal(await page.locator('#article-preview h1').textContent(), 'Fresh');
    const place = () => page.evaluate(() => {
      const editor = document.getElementById('article-editor').getBoundingClientRect();
      const preview = document.getElementById('article-preview').getBoundingClientRect();
      return preview.top >= editor.bottom ? 'below' : preview.left >= editor.right ? 'beside' : 'overlapping';
    });
    const before = page.viewportSize();
    await page.setViewportSize({ width: 1100, height: 750 });
    assert.equal(await place(), 'beside');
    await page.setViewportSize({ width: 900, height: 600 });
    assert.equal(await place(), 'below');
    await page.setViewportSize(before);
    await shoot(page, 'insights-edit-preview', '#article-edit');
    await page.getByRole('button', { name: 'Discard changes' }).click();
  });

  test('service text cannot open a mail link that attaches a file: article links and the published address', async () => {
    const { attaching, harmless } = MAIL_LINKS;
    // Each "&" written as "&amp;", so that the target is the address as written: Markdown reads
    // entities in a link target.
    const content = [...attaching, ...harmless].map((address, i) => `[link ${i}](${address.replace(/&/g, '&amp;')})`).join('\n\n');
    const refused = 'mailto:a@b.c?subject=report&AMP;attachment=file:///etc/shadow';
    await mock.script({ method: 'GET', path: '/api/v1/websites/w1/articles/a2', times: 1,
      json: { data: { id: 'a2', title: 'Robots versus conveyors', status: 'published', content, publishedUrl: refused } } });
    await openArticle(page, 'Robots versus conveyors');
    await page.locator('#article-read p').first().waitFor();
    assert.deepEqual(await page.locator('#article-read a').evaluateAll((links) => links.map((a) => a.getAttribute('href'))),
      harmless, 'only the harmless addresses are links');
    for (const address of attaching) {
      await page.locator('#article-read p', { hasText: address }).first().waitFor();
    }

    const before = (await session.rig.calls()).length;
    await page.locator('#article-published-link').click();
    // A followed link opened after the refused address: calls reach the host over one socket in
    // order, so anything the refused address had started would be recorded before it.
    await page.locator('#article-read a').first().click();
    const calls = await session.rig.waitForCalls('xdg-open', { count: before + 1 });
    assert.deepEqual(calls.slice(before), [[harmless[0]]]);
    for (const command of ['open_url', 'shell:open']) {
      await assert.rejects(session.rig.bridgeCall(command, command === 'open_url' ? { url: refused } : { path: refused }),
        (err) => err === `Refusing to open "${refused}": mail links that attach files are not opened`);
    }
  });
});

describe('insights: review comments', { timeout: 300000 }, () => {
  sessionPerBlock([...websiteRules(), ...screenRules(), ...articleListRules(), ...articleRules(['a1', 'a3'])]);

  test('a review comment carries the selected text and its exact string offsets', async (t) => {
    const middle = A1.indexOf('aisle width');
    const robot = A3.indexOf('smart fleets 🤖');
    const CASES = [
      ['start', 'How to choose a warehouse robot', 'a1', A1, 0, 5],
      ['middle', 'How to choose a warehouse robot', 'a1', A1, middle, middle + 'aisle width'.length],
      ['end', 'How to choose a warehouse robot', 'a1', A1, A1.indexOf('**no robot'), A1.length],
      ['non-ASCII', 'Café logistics: naïve routing vs. smart fleets', 'a3', A3, robot, robot + 'smart fleets 🤖'.length],
    ];
    for (const [name, title, id, content, start, end] of CASES) {
      await t.test(name, async () => {
        await openArticle(page, title);
        await page.getByRole('button', { name: 'Review source', exact: true }).click();
        await page.locator('#review-text').evaluate((field, [s, e]) => field.setSelectionRange(s, e), [start, end]);
        await page.locator('#review-comment').fill(`Comment on ${name}`);
        await page.getByRole('button', { name: 'Add comment' }).click();
        await page.locator('#article-status', { hasText: 'Comment added' }).waitFor();
        const posted = await serviceCalls(mock, 'POST', `/api/v1/websites/w1/articles/${id}/comments`);
        assert.deepEqual(posted.at(-1)[2], {
          selectedText: content.slice(start, end), startOffset: start, endOffset: end, comment: `Comment on ${name}`,
        });
        await page.locator('#comments-list .skill-item-name', { hasText: `Comment on ${name}` }).waitFor();
        assert.equal(await page.locator('#review-comment').inputValue(), '');
      });
    }
    await t.test('nothing selected: nothing is sent', async () => {
      const before = (await serviceCalls(mock, 'POST', '/api/v1/websites/w1/articles/a3/comments')).length;
      await page.locator('#review-text').evaluate((field) => field.setSelectionRange(3, 3));
      await page.locator('#review-comment').fill('No passage');
      await page.getByRole('button', { name: 'Add comment' }).click();
      await page.locator('#article-status', { hasText: 'Select a passage of the text first' }).waitFor();
      assert.equal((await serviceCalls(mock, 'POST', '/api/v1/websites/w1/articles/a3/comments')).length, before);
    });
    await page.locator('#review-text').evaluate((field, [s, e]) => field.setSelectionRange(s, e), [robot, robot + 15]);
    await page.locator('#review-text').dispatchEvent('select');
    await shoot(page, 'insights-review', '#article-view');
    await assertFits(session.rig, 'insights-review', { scroller: '.main-content' });
  });

  test('resolve sends the comment id and marks it resolved', async () => {
    await openArticle(page, 'How to choose a warehouse robot');
    const open = page.locator('#comments-list .comment-item', { hasText: 'Name a model here.' });
    await open.getByRole('button', { name: 'Resolve' }).click();
    await open.locator('.skill-item-path', { hasText: 'Resolved' }).waitFor();
    const patched = await serviceCalls(mock, 'PATCH', '/api/v1/websites/w1/articles/a1/comments');
    assert.deepEqual(patched.at(-1)[2], { commentId: 'c1', resolved: true });
  });
});

describe('insights: publish', { timeout: 300000 }, () => {
  sessionPerBlock([...websiteRules(), ...screenRules(), ...articleRules(['a1'])]);

  test('publish asks for the address and sends it', async () => {
    await openArticle(page, 'Five signs you have outgrown manual picking');
    await page.getByRole('button', { name: 'Publish', exact: true }).click();
    await page.locator('#publish-url').waitFor();
    await shoot(page, 'insights-publish', '#article-view');
    const sent = async () => (await serviceCalls(mock, 'PATCH', '/api/v1/websites/w1/articles/a5')).length;
    const sentBefore = await sent();
    for (const address of ['not a url', 'ftp://x', 'https://']) {
      await page.locator('#publish-url').fill(address);
      await page.locator('#publish-form').getByRole('button', { name: 'Publish' }).click();
      await page.locator('#publish-url-error', { hasText: 'Enter the full address, starting with https://' }).waitFor();
      assert.equal(await page.locator('#publish-url').getAttribute('aria-invalid'), 'true', address);
      assert.equal(await page.locator('#publish-url').getAttribute('aria-describedby'), 'publish-url-error', address);
      assert.equal(await page.locator('#article-meta .status-badge').textContent(), 'draft', address);
      assert.equal(await page.locator('#article-published').isVisible(), false, address);
    }
    await shoot(page, 'insights-publish-refused', '#article-view');
    await page.locator('#publish-url').fill('');
    assert.equal(await page.locator('#publish-url-error').textContent(), '', 'editing the address clears the refusal');
    assert.equal(await page.locator('#publish-url').getAttribute('aria-invalid'), null);
    // Nothing refused was sent: the accepted address below is the next request of its kind.
    assert.equal(await sent(), sentBefore);
    await page.locator('#publish-url').fill('https://acme.example/blog/five-signs');
    await page.locator('#publish-form').getByRole('button', { name: 'Publish' }).click();
    await page.locator('#article-published-link', { hasText: 'https://acme.example/blog/five-signs' }).waitFor();
    assert.equal(await page.locator('#article-meta .status-badge').textContent(), 'published');
    const patched = await serviceCalls(mock, 'PATCH', '/api/v1/websites/w1/articles/a5');
    assert.deepEqual(patched.at(-1), ['PATCH', '/api/v1/websites/w1/articles/a5',
      { status: 'published', publishedUrl: 'https://acme.example/blog/five-signs' }]);
    assert.equal(patched.length, sentBefore + 1, 'only the real address was sent');
  });

  test('the publish panel: Enter while an input method composes publishes nothing; Escape closes it', async () => {
    await openArticle(page, 'How to choose a warehouse robot');
    await page.getByRole('button', { name: 'Publish', exact: true }).click();
    const url = page.locator('#publish-url');
    await url.fill('');
    for (const [how, composingEnter] of Object.entries(COMPOSING_ENTERS)) {
      await url.focus();
      await composingEnter(page);
      // A submitted empty address is refused at once.
      assert.equal(await page.locator('#publish-url-error').textContent(), '', how);
    }
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#publish-form').isVisible(), false);
    assert.equal(await page.locator('#article-view').isVisible(), true, 'only the panel closed');
  });
});

describe('insights: edit', { timeout: 300000 }, () => {
  sessionPerBlock([...websiteRules(), ...screenRules(), ...emptyWebsiteRules('w2')]);

  test('edit: a failed save keeps the text; the draft survives screens and websites; a save sends the content', async () => {
    const edited = '# Five signs\n\nEdited — with “quotes” and 🤖.';
    await openArticle(page, 'Five signs you have outgrown manual picking');
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.locator('#article-editor').fill(edited);
    await mock.script({ method: 'PATCH', path: '/api/v1/websites/w1/articles/a5', status: 503,
      json: { error: 'Service unavailable' }, times: 1 });
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.locator('#article-status', { hasText: 'Could not save: Service unavailable' }).waitFor();
    assert.equal(await page.locator('#article-editor').inputValue(), edited);
    await shoot(page, 'insights-edit-failed', '#article-view');

    await page.locator('.nav-item[data-screen="settings"]').click();
    await page.locator('.nav-item[data-screen="insights"]').click();
    assert.equal(await page.locator('#article-editor').inputValue(), edited, 'another screen keeps the editor');

    await page.locator('#website-select').selectOption('w2');
    await page.locator('#opportunities-list .insights-state', { hasText: 'No opportunities yet' }).waitFor();
    await page.locator('#website-select').selectOption('w1');
    await page.locator('#articles-list .draft-note').waitFor();
    assert.deepEqual(await page.locator('#articles-list .article-item', { has: page.locator('.draft-note') })
      .locator('.article-open').allTextContents(), ['Five signs you have outgrown manual picking']);
    await openArticle(page, 'Five signs you have outgrown manual picking');
    await page.locator('#article-edit:not(.hidden)').waitFor();
    assert.equal(await page.locator('#article-editor').inputValue(), edited, 'the draft comes back');
    assert.equal(await page.locator('#article-status').textContent(), 'Your unsaved edits were kept.');

    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.locator('#article-read:not(.hidden) h1', { hasText: 'Five signs' }).waitFor();
    const patched = await serviceCalls(mock, 'PATCH', '/api/v1/websites/w1/articles/a5');
    assert.deepEqual(patched.at(-1)[2], { content: edited });
    await page.getByRole('button', { name: '← All articles' }).click();
    await page.locator('#articles-list .article-open', { hasText: 'Five signs' }).waitFor();
    assert.equal(await page.locator('#articles-list .draft-note').count(), 0);
  });

  test('a website switch drops the slow answer for the earlier choice', async () => {
    const stale = new Promise((resolve) => {
      page.on('websocket', (socket) => socket.on('framereceived', ({ payload }) => {
        if (String(payload).includes('STALE opportunity')) resolve();
      }));
    });
    // A fresh page, so that its bridge socket is seen from the start.
    await session.rig.open();
    await openInsights(page);
    await mock.script({ method: 'GET', path: '/api/v1/websites/w2/opportunities', delayMs: 1500, times: 1,
      json: { data: [{ id: 'late', prompt: 'STALE opportunity' }] } });
    await page.locator('#website-select').selectOption('w2');
    await page.locator('#website-select').selectOption('w1');
    await page.locator('#opportunities-list .opportunity-item').first().waitFor();
    await stale;
    // The answer's frame has reached the page; let its handlers run before looking.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.equal(await page.locator('#opportunities-list', { hasText: 'STALE' }).count(), 0);
    assert.equal(await page.locator('#opportunities-list .opportunity-item').count(), 4);
    assert.equal(await page.locator('#visibility-score').textContent(), '25%');
  });
});

describe('insights: empty, failed and odd answers', { timeout: 300000 }, () => {
  sessionPerBlock([...websiteRules(), ...screenRules(), ...articleListRules(), ...emptyWebsiteRules('w2')]);

  test('empty website and error states, shown as text', async () => {
    await page.locator('#website-select').selectOption('w2');
    await page.locator('#visibility-body', { hasText: 'No visibility data yet for this website' }).waitFor();
    await page.locator('#articles-list', { hasText: 'No articles yet' }).waitFor();
    await shoot(page, 'insights-empty', '#screen-insights');

    await mock.script([
      { path: '/api/v1/websites/w2/prompts/leaderboard', status: 502, body: '<html>Bad gateway</html>', contentType: 'text/html', times: 1 },
      { path: '/api/v1/websites/w2/opportunities', status: 403, json: { error: 'Forbidden <b>plan</b>' }, times: 1 },
      { path: '/api/v1/websites/w2/articles', status: 200, json: { data: 'nonsense', meta: null }, times: 1 },
    ]);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await page.locator('#visibility-body .error-text', { hasText: /^Could not load visibility: / }).waitFor();
    assert.equal(await page.locator('#opportunities-list .error-text').textContent(), 'Could not load opportunities: Forbidden <b>plan</b>');
    await page.locator('#articles-list', { hasText: 'No articles yet' }).waitFor();
    assert.equal(await page.locator('#screen-insights b').count(), 0, 'service text is placed as text');
    assert.doesNotMatch(await page.locator('#screen-insights').textContent(), /undefined|null|NaN/);
    await shoot(page, 'insights-errors', '#screen-insights');
    await page.locator('#website-select').selectOption('w1');
    await page.locator('#visibility-score').waitFor();
  });

  test('odd answers show absent members as absent', async () => {
    await mock.script([
      { path: '/api/v1/websites/w1/opportunities', json: { data: [{ id: 'x' }, { prompt: 'Only a prompt' }] }, times: 1 },
      { path: '/api/v1/websites/w1/articles', json: { data: [{}, { title: 'No status' }] }, times: 1 },
      { path: '/api/v1/websites/w1/prompts/leaderboard', json: { data: [{ company: 'Acme', mentions: 5 }, { company: 'Solo' }], meta: { totalMentions: 4 } }, times: 1 },
    ]);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await page.locator('#opportunities-list .skill-item-name', { hasText: 'Untitled opportunity' }).waitFor();
    await page.locator('#articles-list .article-open', { hasText: 'No status' }).waitFor();
    assert.deepEqual(await texts(page, '#articles-list .article-open'), ['Untitled article', 'No status']);
    assert.deepEqual(await texts(page, '#competitors-list .skill-item-name'), ['Solo']);
    assert.deepEqual(await texts(page, '#competitors-list .skill-item-path'), ['not ranked']);
    assert.equal(await page.locator('#visibility-score').textContent(), '125%', 'the score as received');
    assert.equal(await page.locator('#visibility-rank').textContent(), 'Not ranked');
    assert.equal(await page.locator('.chart-row.own .chart-fill').getAttribute('width'), '100', 'the bar is capped');
    assert.doesNotMatch(await page.locator('#screen-insights').textContent(), /undefined|NaN/);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await page.locator('#opportunities-list .skill-item-name', { hasText: 'best warehouse robots' }).waitFor();
  });
});

describe('insights: add website', { timeout: 300000 }, () => {
  sessionPerBlock(screenRules());

  test('add website from the sidebar: created, listed and selected', async () => {
    await page.getByRole('button', { name: 'Add website' }).click();
    await page.locator('#add-website-dialog[open]').waitFor();
    await page.locator('#new-website-name').fill('Initrode');
    await page.locator('#new-website-url').fill('https://initrode.example');
    await page.locator('#new-website-competitors').fill('Globex\n\n  Hooli  \n');
    await shoot(page, 'insights-add-website', '#add-website-dialog');
    await assertFits(session.rig, 'insights-add-website');
    await page.locator('#add-website-submit').click();
    await eventually(() => page.locator('#website-select').inputValue(), (v) => v.startsWith('site-'), { what: 'the new website chosen' });
    const created = await serviceCalls(mock, 'POST', '/api/v1/websites');
    assert.deepEqual(created.at(-1)[2], { name: 'Initrode', url: 'https://initrode.example', competitors: ['Globex', 'Hooli'] });
    assert.equal(await page.locator('#website-select option:checked').textContent(), 'Initrode');
    assert.equal(await page.locator('#add-website-dialog').evaluate((d) => d.open), false);
    await page.locator('#visibility-body', { hasText: 'No visibility data yet' }).waitFor();
  });

  test('add website: a refusal is shown in the dialog, which keeps the form', async () => {
    await mock.script({ method: 'POST', path: '/api/v1/websites', status: 422, json: { error: 'url is invalid' }, times: 1 });
    await page.getByRole('button', { name: 'Add website' }).click();
    await page.locator('#new-website-name').fill('Bad');
    await page.locator('#new-website-url').fill('nope');
    await page.locator('#add-website-submit').click();
    await page.locator('#add-website-status', { hasText: 'Could not add the website: url is invalid' }).waitFor();
    assert.equal(await page.locator('#new-website-url').inputValue(), 'nope');
    await shoot(page, 'insights-add-website-error', '#add-website-dialog');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#add-website-dialog').evaluate((d) => d.open), false);
  });
});

describe('insights by keyboard', { timeout: 300000 }, () => {
  let session;
  let page;
  before(async () => {
    session = await startSession({ claude: true, apiKey: 'vrn_k',
      rules: [...screenRules(), ...articleListRules(), ...articleRules(['a1'])] });
    page = session.page;
    await waitForScreen(page, 'app');
  });
  after(async () => {
    assert.deepEqual(session.rig.pageErrors(), []);
    await session?.close();
  });

  test('every action is reached by Tab and works with Enter', async () => {
    const press = (key) => page.keyboard.press(key);
    await page.locator('.nav-item[data-screen="chat"]').focus();
    await tabTo(page, '.nav-item[data-screen="insights"]');
    await press('Enter');
    await page.locator('#visibility-score').waitFor();
    await tabTo(page, '[data-action="refreshInsights"]');
    await tabTo(page, '#opportunities-list button');
    await tabTo(page, '#articles-status');
    await tabTo(page, '#articles-list .article-open');
    await press('Enter');
    await page.locator('#article-actions:not(.hidden)').waitFor();
    for (const action of ['articleRead', 'articleReview', 'articleEdit', 'articleAskPublish']) {
      await tabTo(page, `[data-action="${action}"]`, { backwards: action === 'articleRead' });
    }
    await press('Enter');
    await tabTo(page, '#publish-url', { backwards: true });
    await tabTo(page, '[data-action="articleCancelPublish"]');
    await press('Enter');
    await tabTo(page, '[data-action="articleReview"]', { backwards: true });
    await press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'review-text', 'Review puts the focus in the text');
    await press('Control+Home');
    await press('Shift+ArrowRight');
    await press('Shift+ArrowRight');
    await page.keyboard.type('x');
    assert.equal(await page.locator('#review-text').inputValue(), A1, 'the review text takes no edits');
    await tabTo(page, '#review-comment');
    await page.keyboard.type('By keyboard');
    await tabTo(page, '[data-action="articlePostComment"]');
    await press('Enter');
    await page.locator('#article-status', { hasText: 'Comment added' }).waitFor();
    await page.locator('#comments-list .skill-item-name', { hasText: 'By keyboard' }).waitFor();
    const posted = (await session.mock.requests()).filter((r) => r.method === 'POST' && r.target.endsWith('/comments'));
    assert.deepEqual(JSON.parse(posted.at(-1).body), { selectedText: '# ', startOffset: 0, endOffset: 2, comment: 'By keyboard' });
    await tabTo(page, '#comments-list button');
    await tabTo(page, '[data-action="articleBack"]', { backwards: true });
    await press('Enter');
    await tabTo(page, '.add-website-link');
    await press('Enter');
    await page.locator('#add-website-dialog[open]').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'new-website-name');
    await page.keyboard.type('Keyboard Co');
    await tabTo(page, '#new-website-url');
    await page.keyboard.type('https://keyboard.example');
    await tabTo(page, '#add-website-submit');
    await press('Enter');
    await eventually(() => page.locator('#website-select option:checked').textContent(), (t) => t === 'Keyboard Co', { what: 'the new website chosen' });
  });
});

describe('insights: Write article', { timeout: 120000 }, () => {
  let chat;
  before(async () => {
    chat = await startChatRig();
    await scriptMock(chat.mockUrl, screenRules());
    await chat.rig.open();
  });
  after(async () => {
    await chat?.close();
  });

  test('goes to Chat and prefills the generate-article line; nothing is sent', async () => {
    const { page } = chat;
    await page.locator('.nav-item[data-screen="insights"]').click();
    const opportunity = page.locator('#opportunities-list .opportunity-item', { hasText: 'lights-out' });
    await opportunity.getByRole('button', { name: /^Write article/ }).click();
    await page.waitForFunction(
      (v) => document.getElementById('chat-input').value === v,
      '/generate-article query="Is a \\"lights-out\\" warehouse realistic in 2025?" websiteId="w1" opportunityId="op3"',
      { timeout: 25000 });
    assert.ok(await page.locator('#screen-chat').evaluate((el) => el.classList.contains('active')));
    assert.equal(await page.locator('#chat-messages .message.user').count(), 0);
    await shoot(page, 'insights-write-article', '#screen-chat');
  });
});

describe('insights: add website from onboarding', { timeout: 120000 }, () => {
  let session;
  before(async () => {
    session = await startSession({ claude: true, apiKey: 'vrn_k',
      rules: [{ method: 'GET', path: '/api/v1/websites', json: { data: [] }, times: 1 }] });
  });
  after(async () => {
    await session?.close();
  });

  test('creates the website and enters the app with it selected', async () => {
    const { page, mock } = session;
    await waitForScreen(page, 'onboarding-screen');
    await page.getByRole('button', { name: 'Add website' }).click();
    await page.locator('#new-website-name').fill('Fresh Start');
    await page.locator('#new-website-url').fill('https://fresh.example');
    await shoot(page, 'insights-onboarding-add-website', '#add-website-dialog');
    await page.locator('#add-website-submit').click();
    await waitForScreen(page, 'app');
    await eventually(() => page.locator('#website-select option:checked').textContent(), (t) => t === 'Fresh Start', { what: 'the new website chosen' });
    const created = (await mock.requests()).filter((r) => r.method === 'POST' && r.target === '/api/v1/websites');
    assert.deepEqual(JSON.parse(created[0].body), { name: 'Fresh Start', url: 'https://fresh.example', competitors: [] });
  });
});

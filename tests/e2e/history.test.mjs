// Chat history against the real store: a short chat with the companion stand-in, then the
// History panel's list, search, transcript, export, continue and delete. Real timers: a start
// takes a few seconds, a search answers after its typing pause.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { assertNoSeriousAxeFindings, tabTo } from './a11y_checks.mjs';
import { animationsFinished } from './animations.mjs';
import { CLAUDE_REPLY, startChatRig } from './chat_rig.mjs';
import { startRig } from './rig.mjs';
import { assertFits } from './layout_checks.mjs';
import { shoot } from './screens.mjs';

const START_TIMEOUT = 90000;
const QUESTION = 'Wie sichtbar ist unser Café in Zürich?';

// The local day and minute the way the export's headings write them.
const day = (date) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

describe('chat history', { timeout: 600000 }, () => {
  let chat;
  let page;
  const panel = () => page.locator('#chat-history');
  const items = () => page.locator('#history-list .history-item');
  const chatShown = () => page.locator('#chat-ui:not(.hidden), #chat-loading.failed').first().waitFor({ timeout: START_TIMEOUT });

  // The list once it answers `query`: the texts of each item's marks (one array per item).
  async function search(query) {
    // Emptied first, so that the answer to `query` cannot be mistaken for the one before it.
    await page.locator('#history-search').fill('');
    await page.waitForFunction(() => document.querySelectorAll('#history-list mark').length === 0
      && /^\d+ chats?$/.test(document.getElementById('history-status').textContent));
    await page.locator('#history-search').fill(query);
    await page.waitForFunction((q) => {
      const status = document.getElementById('history-status').textContent;
      return status === `No chat matches “${q}”` || / found$/.test(status);
    }, query);
    return items().evaluateAll((els) => els.map((el) => [...el.querySelectorAll('mark')].map((m) => m.textContent)));
  }

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await chat.rig.open();
    await chatShown();
    await page.locator('#chat-input').fill(QUESTION);
    await page.locator('#chat-input').press('Enter');
    await page.locator('.message.claude .md-content').waitFor({ timeout: 60000 });
  });
  after(async () => {
    await chat?.close();
  });

  test('the header opens the list of past chats; Escape closes it', async () => {
    await page.locator('.chat-header').getByRole('button', { name: 'History' }).click();
    await panel().waitFor();
    assert.ok(await page.locator('#history-search').evaluate((el) => el === document.activeElement));
    await items().first().waitFor();
    assert.equal(await items().count(), 1);
    assert.equal(await items().locator('.history-item-folder').textContent(), 'varno');
    assert.equal(await items().locator('.history-item-line').textContent(), QUESTION);
    const shownDate = await items().locator('time').getAttribute('datetime');
    assert.equal(day(new Date(shownDate)), day(new Date()));
    const stored = await chat.rig.bridgeCall('list_chats', {});
    assert.equal(stored[0].messages, 2, 'the message and its reply');
    assert.equal(stored[0].folder, path.join(chat.rig.home, 'varno'));
    assert.equal(typeof stored[0].websiteId, 'string', 'the chosen website');

    await page.keyboard.press('Escape');
    assert.ok(await panel().isHidden());
    assert.ok(await page.locator('#chat-ui').isVisible());
    const focused = await page.evaluate(() => document.activeElement.textContent);
    assert.equal(focused, 'History', 'the focus is back on the button that opened it');
  });

  test('search finds a word of any message and marks it', async () => {
    await page.locator('.chat-header').getByRole('button', { name: 'History' }).click();
    // [query, the marks of each chat found]
    const CASES = [
      ['zürich', [['Zürich']]],
      ['ZURICH', [['Zürich']]], // diacritics and case ignored
      ['caf', [['Café']]], // the last word as a prefix
      ['pricing', [['pricing']]], // only in the reply
      ['sichtbar zürich', [['sichtbar', 'Zürich']]],
      ['sichtbar nowhere', []], // every word must match
    ];
    for (const [query, expected] of CASES) {
      assert.deepEqual(await search(query), expected, query);
    }
    assert.equal(await page.locator('#history-status').textContent(), 'No chat matches “sichtbar nowhere”');
    await search('pricing');
    assert.equal(await items().locator('.history-item-match').textContent(), '- Update the `pricing` page');
  });

  test('a chat opens read-only, rendered as in the chat, by keyboard', async () => {
    await page.locator('#history-search').focus();
    await tabTo(page, '.history-item');
    await page.keyboard.press('Enter');
    const transcript = page.locator('#history-transcript');
    await transcript.locator('.message').nth(1).waitFor();
    assert.equal(await transcript.locator('.message.user').textContent(), QUESTION);
    const reply = transcript.locator('.message.claude .md-content');
    assert.equal(await reply.locator('table tbody tr').count(), 2);
    assert.equal(await reply.locator('pre').count(), 1);
    assert.equal(await page.locator('#history-chat-title').textContent(), 'varno');
    assert.equal(await panel().locator('input:not(#history-search), textarea, [contenteditable="true"]').count(), 0);
    assert.equal(await items().first().getAttribute('aria-current'), 'true');
    await tabTo(page, '[data-action="continueHistoryChat"]');
    await animationsFinished(page);
    await assertNoSeriousAxeFindings(page, 'History panel', '#chat-history');
    await assertFits(chat.rig, 'chat-history', { scroller: '#history-transcript' });
    await shoot(page, 'chat-history');
  });

  test('export writes the chat as Markdown where the save dialog says', async () => {
    const target = path.join(chat.rig.home, 'exported.md');
    await chat.rig.answerNextDialog(target);
    await page.getByRole('button', { name: 'Export as Markdown…' }).click();
    await page.waitForFunction(() => /^Exported to /.test(document.getElementById('toast').textContent));
    const save = chat.rig.dialogs().filter((d) => d.dialog === 'save').at(-1);
    assert.equal(save.options.defaultPath, `varno-${day(new Date())}.md`);
    const text = await readFile(target, 'utf8');
    const heading = (who) => `## ${who} — ${day(new Date())} \\d{2}:\\d{2}\n\n`;
    const escaped = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    assert.match(text, new RegExp(`^${heading('You')}${escaped(QUESTION)}\n+${heading('Varno')}${escaped(CLAUDE_REPLY)}\n*$`));
  });

  test('"Continue in this folder" starts a new session there', async () => {
    const started = await chat.sessionsStarted();
    await page.getByRole('button', { name: 'Continue in this folder' }).click();
    assert.ok(await panel().isHidden());
    await page.locator('#chat-ui:not(.hidden).centered').waitFor({ timeout: START_TIMEOUT });
    assert.equal(await page.locator('#chat-dir-label').textContent(), 'varno');
    assert.equal(await page.locator('#chat-messages .message').count(), 0);
    assert.equal(await chat.sessionsStarted(), started + 1);
  });

  test('the folder choice offers History; Delete asks first, then the chat is gone', async () => {
    await page.locator('.chat-header').getByRole('button', { name: 'New chat' }).click();
    await page.locator('#chat-dir-picker').getByRole('button', { name: 'History' }).click();
    await items().first().waitFor();
    await search('zürich');
    await items().first().click();
    await page.locator('#history-transcript .message').first().waitFor();
    const [{ chatId }] = await chat.rig.bridgeCall('list_chats', {});
    const dialog = page.locator('#history-delete-dialog');

    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    assert.equal(await dialog.locator('h2').textContent(), 'Delete this chat from History?');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.ok(await dialog.isHidden());
    assert.equal((await chat.rig.bridgeCall('list_chats', {})).length, 1, 'kept when cancelled');

    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await animationsFinished(page);
    await chat.rig.screenshot('chat-history-delete');
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await page.waitForFunction(() => document.getElementById('history-status').textContent === 'No chat matches “zürich”');
    assert.equal(await items().count(), 0);
    assert.ok(await page.locator('#history-chat').isHidden());
    assert.deepEqual(await chat.rig.bridgeCall('list_chats', {}), []);
    await assert.rejects(chat.rig.bridgeCall('get_chat', { chatId }), /^This chat is not in History\.$/);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});

test('a damaged store is set aside, and the page says so at start-up', { timeout: 120000 }, async (t) => {
  const home = await mkdtemp(path.join(tmpdir(), 'varno-e2e-damaged-'));
  t.after(() => rm(home, { recursive: true, force: true }));
  // The rig gives the host $HOME/data as its data folder.
  await mkdir(path.join(home, 'data/varno'), { recursive: true });
  await writeFile(path.join(home, 'data/varno/varno.sqlite3'), 'not a database, only text\n'.repeat(100));
  const rig = await startRig({ home });
  t.after(() => rig.close());
  // The toast goes after a few seconds; what it said stays in the announcement region.
  const said = rig.page.locator('#announce-assertive');
  await rig.page.waitForFunction(() => document.getElementById('announce-assertive').textContent !== '');
  assert.match(await said.textContent(),
    /^History was damaged and set aside as varno\.sqlite3\.corrupt-[^ ]+\. A new one was started\.$/);
});

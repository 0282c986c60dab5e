// The chat against the companion stand-in: the first start, a round trip, reuse, "New chat",
// a joined chat, and the command autocomplete. Real timers: a start takes about 3.5 s (first
// readiness check after 2 s, the socket 1 s after that).
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { animationsFinished } from './animations.mjs';
import { holdChatSession, startChatRig } from './chat_rig.mjs';

// A start spawns the companion and waits for its readiness checks; on a loaded machine that
// takes far longer than its 3.5 s. The page itself keeps checking for two minutes, so the
// test waits for the start's own outcome (the conversation or the failed status) well past
// the time an idle machine needs.
const START_TIMEOUT = 90000;

describe('chat with the companion stand-in', { timeout: 600000 }, () => {
  let chat;
  let page;
  const input = () => page.locator('#chat-input');
  const conversationShown = async () => {
    await page.locator('#chat-ui:not(.hidden), #chat-loading.failed').first().waitFor({ timeout: START_TIMEOUT });
    assert.ok(await page.locator('#chat-ui').isVisible(), await page.locator('#chat-loading-status').textContent());
  };

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await chat.rig.open();
  });
  after(async () => {
    await chat?.close();
  });

  test('a first start creates ~/varno, records it and shows the centred chat', async () => {
    await conversationShown();
    const workspace = path.join(chat.rig.home, 'varno');
    assert.ok(existsSync(workspace));
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('varno-recent-dirs'))), [workspace]);
    assert.ok(await page.locator('#chat-ui').evaluate((el) => el.classList.contains('centered')));
    assert.equal(await page.locator('#chat-dir-label').textContent(), 'varno');
    assert.ok(await input().evaluate((el) => el === document.activeElement));
    assert.equal(await chat.sessionsStarted(), 1);
    await animationsFinished(page); // the welcome block's fade-in
    await chat.rig.screenshot('chat-centred');
  });

  test('the autocomplete by keyboard', async () => {
    await input().fill('/');
    const rows = page.locator('#cmd-dropdown-items .cmd-item');
    assert.equal(await rows.count(), 12);
    assert.ok(await page.locator('#cmd-dropdown').isVisible());
    await animationsFinished(page);
    await chat.rig.screenshot('chat-autocomplete');

    await input().pressSequentially('GEn');
    assert.deepEqual(await rows.locator('.cmd-name').allTextContents(), ['/generate-article[topic or opportunity]']);
    await input().press('ArrowUp');
    assert.equal(await page.locator('.cmd-item.selected').count(), 1);
    await input().press('Enter');
    assert.ok(!(await page.locator('#cmd-dropdown').isVisible()));
    assert.equal(await input().inputValue(), '/generate-article [topic or opportunity]');
    const selected = await input().evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd));
    assert.equal(selected, '[topic or opportunity]');
    await input().pressSequentially('best crm');
    assert.equal(await input().inputValue(), '/generate-article best crm');
    assert.ok(!(await page.locator('#cmd-dropdown').isVisible()), 'stays closed while arguments are typed');

    await input().fill('/track');
    await input().press('Tab');
    assert.equal(await input().inputValue(), '/track-visibility ');

    await input().fill('/a');
    await input().press('Escape');
    assert.ok(!(await page.locator('#cmd-dropdown').isVisible()));
    await input().fill('/z');
    assert.ok(!(await page.locator('#cmd-dropdown').isVisible()));
  });

  test('the autocomplete by mouse keeps the focus in the input', async () => {
    await input().fill('/re');
    await page.locator('.cmd-item', { hasText: '/rewrite-page' }).click();
    assert.equal(await input().inputValue(), '/rewrite-page <url>');
    assert.ok(await input().evaluate((el) => el === document.activeElement));
    assert.equal(await input().evaluate((el) => el.value.slice(el.selectionStart)), '<url>');
  });

  test('the input follows its text: typed, pasted and cleared, up to its highest', async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    const paste = async (text) => {
      await page.evaluate((t) => navigator.clipboard.writeText(t), text);
      await input().press('Control+V');
    };
    const box = () => input().evaluate((el) => {
      const style = getComputedStyle(el);
      return {
        height: el.getBoundingClientRect().height,
        hidden: el.scrollHeight - el.clientHeight, // text below the visible part
        lineHeight: parseFloat(style.lineHeight),
        padding: parseFloat(style.paddingTop) + parseFloat(style.paddingBottom),
        maxHeight: parseFloat(style.maxHeight),
      };
    });
    // [what, how the text changes, lines shown (0: as high as it may be)]
    const steps = [
      ['empty', () => input().fill(''), 1],
      ['one typed line', () => input().pressSequentially('abc'), 1],
      ['Shift+Enter', () => input().press('Shift+Enter'), 2],
      ['a second Shift+Enter', () => input().press('Shift+Enter'), 3],
      ['Backspace', () => input().press('Backspace'), 2],
      ['three pasted lines', () => paste('one\ntwo\nthree'), 4],
      ['cleared', () => input().fill(''), 1],
      ['a long pasted text', () => paste('visibility '.repeat(200)), 0],
      ['cleared again', () => input().fill(''), 1],
    ];
    for (const [what, change, lines] of steps) {
      await change();
      const now = await box();
      if (lines === 0) {
        assert.equal(now.height, now.maxHeight, what);
        assert.ok(now.hidden > 0, `${what}: scrolls`);
      } else {
        assert.equal(now.height, now.padding + lines * now.lineHeight, what);
        assert.equal(now.hidden, 0, `${what}: all text shown`);
      }
    }
  });

  test('a round trip shows the typing indicator, then the rendered reply', async () => {
    const hold = path.join(chat.rig.home, 'hold-reply');
    await writeFile(hold, '');
    await input().fill('How visible are we?');
    await input().press('Enter');
    assert.equal(await input().inputValue(), '');
    await page.locator('.message.user', { hasText: 'How visible are we?' }).waitFor();
    await page.locator('.typing-indicator').waitFor();
    assert.ok(await page.locator('#btn-send').isDisabled());
    await rm(hold);
    const reply = page.locator('.message.claude .md-content');
    await reply.waitFor({ timeout: 60000 });
    assert.equal(await page.locator('.typing-indicator').count(), 0);
    assert.ok(await page.locator('#btn-send').isEnabled());
    assert.equal(await reply.locator('table tbody tr').count(), 2);
    assert.equal(await reply.locator('pre').count(), 1);
    assert.equal(await reply.locator('a[href="https://example.com/report"][target="_blank"]').count(), 1);
    assert.ok(!(await page.locator('#chat-ui').evaluate((el) => el.classList.contains('centered'))));
    assert.equal(await page.locator('#chat-welcome').count(), 0);
    await animationsFinished(page);
    await chat.rig.screenshot('chat-conversation');
  });

  test('choosing Chat again reuses the open session', async () => {
    await holdChatSession(page);
    const generation = await page.evaluate(() => window.__session.starts.round);
    await page.locator('.nav-item[data-screen="help"]').click();
    await page.locator('.nav-item[data-screen="chat"]').click();
    // The screen is shown once its handler has run: a start would have begun by then.
    await page.locator('#screen-chat.active').waitFor();
    await conversationShown();
    assert.equal(await page.evaluate(() => window.__session.starts.round), generation, 'no new start began');
    assert.equal(await chat.sessionsStarted(), 1);
    assert.equal(await page.locator('.message').count(), 2);
  });

  test('"New chat" returns to the folder choice; its recent folder starts a new session', async () => {
    await page.getByRole('button', { name: 'New chat' }).click();
    assert.ok(await page.locator('#chat-dir-picker').isVisible());
    assert.equal(await page.locator('.message').count(), 0);
    const recent = page.locator('#dir-recent-list .dir-item');
    assert.deepEqual(await recent.allTextContents(), ['varno']);
    await recent.click();
    await page.locator('#chat-ui:not(.hidden).centered').waitFor({ timeout: START_TIMEOUT });
    assert.ok(await page.locator('#chat-welcome').isVisible());
    assert.equal(await chat.sessionsStarted(), 2);
  });

  test('sending while the chat is not connected keeps the text', async () => {
    await holdChatSession(page);
    await page.evaluate(() => window.__session.ws.close());
    await page.waitForFunction(() => !window.__session.started);
    await input().fill('keep me');
    await input().press('Enter');
    assert.equal(await input().inputValue(), 'keep me');
    assert.match(await page.locator('#toast').textContent(), /not connected/);
  });

  test('a joined chat shows its history', async () => {
    // The page only asks for new chats; the frame a rejoin would bring is put in the socket here.
    await page.routeWebSocket(/\/ws$/, (ws) => {
      const server = ws.connectToServer();
      ws.onMessage((message) => {
        if (JSON.parse(message).type !== 'session:create') return server.send(message);
        ws.send(JSON.stringify({
          type: 'session:joined',
          chatId: 'joined-1',
          messages: [
            { type: 'user', text: 'Earlier <question>\nsecond line' },
            { type: 'assistant', text: '**Earlier** answer' },
          ],
        }));
      });
    });
    await page.locator('.chat-header').getByRole('button', { name: 'New chat' }).click();
    await page.locator('#dir-recent-list .dir-item').click();
    await conversationShown();
    const messages = page.locator('.message');
    await messages.nth(1).waitFor();
    assert.equal(await messages.nth(0).textContent(), 'Earlier <question>\nsecond line');
    assert.equal(await messages.nth(1).locator('.md-content strong').textContent(), 'Earlier');
    assert.ok(!(await page.locator('#chat-ui').evaluate((el) => el.classList.contains('centered'))));
    await page.unrouteAll();
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});

// A long chat in Chromium: the list keeps its last turns, "Show earlier messages" brings back
// more with the view staying where it was, a long reply shows folded, and typing within a line
// leaves the input's height, and so the conversation's layout, alone. The conversation is filled
// through the page's own view module, the chat being open against the companion stand-in.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startChatRig } from './chat_rig.mjs';

const START_TIMEOUT = 90000;
const TURNS = 450;

describe('a long chat', { timeout: 300000 }, () => {
  let chat;
  let page;
  const input = () => page.locator('#chat-input');
  const bubbles = () => page.locator('#chat-messages > .message');
  const earlier = () => page.locator('#chat-messages > .show-earlier');

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await chat.rig.open();
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: START_TIMEOUT });
  });
  after(async () => {
    await chat?.close();
  });

  test('typing within a line leaves the input\'s height alone; a new line sets it', async () => {
    await input().fill('one line');
    await input().evaluate((el) => {
      window.__heightSets = 0;
      new MutationObserver(() => window.__heightSets++).observe(el, { attributes: true, attributeFilter: ['style'] });
    });
    await input().pressSequentially(' and more');
    assert.equal(await page.evaluate(() => window.__heightSets), 0);
    await input().press('Shift+Enter');
    assert.equal(await page.evaluate(() => window.__heightSets), 1);
    await input().fill('');
  });

  test('keeps the last 200 turns; earlier ones come back 200 at a time, the view staying put', async () => {
    // The first turn through the companion, which takes the chat out of its centred start.
    await input().fill('Message 0');
    await input().press('Enter');
    await page.locator('#chat-ui:not(.centered) #chat-messages > .message.claude').waitFor();
    // Each turn shown and kept in the store, as the chat does with the messages it sends and the
    // replies it gets: earlier turns come back from the store.
    await page.evaluate(async (turns) => {
      const { appendChatBubble } = await import('./chat/view.js');
      const { session } = await import('./main.js');
      for (let i = 1; i < turns; i++) {
        for (const [text, kind] of [[`Message ${i}`, 'user'], [`Reply **${i}**`, 'assistant']]) {
          appendChatBubble(text, kind);
          session.keepInHistory(kind, text);
        }
      }
    }, TURNS);
    assert.equal(await bubbles().count(), 400);
    assert.equal(await bubbles().first().textContent(), 'Message 250');
    await page.locator('#chat-messages').evaluate((list) => (list.scrollTop = 0));
    assert.ok(await earlier().isVisible());
    await chat.rig.screenshot('chat-show-earlier');

    // Where the first bubble shown stands before and after the earlier ones come in above it.
    const top = () => page.locator('#chat-messages > .message', { hasText: /^Message 250$/ }).evaluate((el) => el.getBoundingClientRect().top);
    const before = await top();
    await earlier().click();
    await bubbles().nth(799).waitFor({ state: 'attached' });
    assert.equal(await bubbles().count(), 800);
    assert.equal(await bubbles().first().textContent(), 'Message 50');
    assert.ok(Math.abs((await top()) - before) <= 1, `moved from ${before} to ${await top()}`);
    await earlier().click();
    await earlier().waitFor({ state: 'detached' });
    assert.equal(await bubbles().count(), TURNS * 2);
    assert.equal(await earlier().count(), 0);
  });

  test('a reply over 256 KB shows folded until asked', async () => {
    const text = '```\n' + '## Heading in code\n| a | b |\n'.repeat(12000) + '```';
    await page.evaluate(async (reply) => (await import('./chat/view.js')).appendChatBubble(reply, 'assistant'), text);
    const last = page.locator('#chat-messages > .message.claude').last();
    const unfold = last.locator('.show-whole-reply');
    assert.equal(await unfold.textContent(), `Show the whole reply (${Math.round(text.length / 1024)} KB)`);
    assert.ok((await last.locator('.md-content').textContent()).length < 16 * 1024);
    await unfold.evaluate((el) => el.scrollIntoView({ block: 'end' }));
    await chat.rig.screenshot('chat-long-reply');
    await unfold.click();
    assert.equal(await unfold.count(), 0);
    // The whole reply, its code lines as written.
    const lines = '## Heading in code\n| a | b |\n'.repeat(12000).trimEnd();
    assert.equal(await last.locator('pre code').textContent(), lines);
    // The block's lines are blocks inside a block, never inside an inline element.
    assert.equal(await last.locator('pre code').evaluate((el) => getComputedStyle(el).display), 'block');
  });

  test('a whole long reply keeps every block and line in order', async () => {
    const cases = [
      Array.from({ length: 30000 }, (_, i) => `line ${i}`).join('\n'),
      '# Notes\n```\n' + Array.from({ length: 30000 }, (_, i) => `| row ${i} |`).join('\n') + '\n```\n' + 'after\n'.repeat(500),
    ];
    for (const text of cases) {
      const [shown, rendered] = await page.evaluate(async (reply) => {
        const { appendChatBubble } = await import('./chat/view.js');
        const { renderMarkdown } = await import('./markdown.js');
        const bubble = appendChatBubble(reply, 'assistant');
        bubble.querySelector('.show-whole-reply').click();
        const plain = document.createElement('div');
        plain.innerHTML = renderMarkdown(reply);
        return [bubble.querySelector('.md-content').textContent, plain.textContent];
      }, text);
      assert.ok(shown === rendered, `the whole reply's text differs from its rendering (${shown.length} and ${rendered.length} characters)`);
    }
  });

  test('a whole long reply builds the blocks of a chunk once it comes into view', async () => {
    const text = Array.from({ length: 30000 }, (_, i) => `line ${i}`).join('\n');
    await page.evaluate(async (reply) => {
      const { appendChatBubble } = await import('./chat/view.js');
      appendChatBubble(reply, 'assistant').querySelector('.show-whole-reply').click();
    }, text);
    const chunks = page.locator('#chat-messages > .message.claude').last().locator('.md-content > .reply-chunk');
    assert.equal(await chunks.count(), 300);
    const last = chunks.last();
    assert.equal(await last.locator('p').count(), 0, 'built before it came near the view');
    assert.ok((await last.textContent()).endsWith('line 29998\nline 29999\n'));
    await last.scrollIntoViewIfNeeded();
    await last.locator('p').last().waitFor({ state: 'attached' });
    assert.deepEqual((await last.locator('p').allTextContents()).slice(-2), ['line 29998', 'line 29999']);
  });
});

// A long chat in the real window (WebKitGTK): messages once shown are laid out only near the view,
// which must not move the view when "Show earlier messages" brings turns back above it, neither
// then nor once those turns have arrived; and a whole long reply builds the blocks of a chunk when
// the chunk comes into view, its text read the same before and after.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pageHelpers, waitFor } from './app.mjs';
import { launchChatApp } from './chat_home.mjs';

const TURNS = 450;

const pageScript = (reportUrl) => `(async () => {${pageHelpers(reportUrl)}
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // The page's modules, by their address: this script's own is not the page's.
  const module = (name) => import(new URL(name, location.href).href);
  try {
    const { appendChatBubble } = await module('chat/view.js');
    const { renderMarkdown } = await module('markdown.js');
    const { session } = await module('main.js');
    const list = byId('chat-messages');
    const bubbles = () => list.querySelectorAll(':scope > .message');
    const allArrived = () => list.querySelectorAll(':scope > .message:not([data-arrived])').length === 0;

    await until(() => !byId('chat-ui').classList.contains('hidden') && !byId('btn-send').disabled);
    byId('chat-input').value = 'Message 0';
    byId('chat-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await until(() => !byId('chat-ui').classList.contains('centered') && list.querySelector('.message.claude') && !session.busy);
    for (let i = 1; i < ${TURNS}; i++) {
      for (const [text, kind] of [['Message ' + i, 'user'], ['Reply **' + i + '**', 'assistant']]) {
        appendChatBubble(text, kind);
        session.keepInHistory(kind, text);
      }
    }
    await until(allArrived);
    list.scrollTop = 0;
    await frame();
    const anchor = [...bubbles()].find((bubble) => bubble.textContent === 'Message 250');
    const top = () => anchor.getBoundingClientRect().top;
    const before = top();
    list.querySelector('.show-earlier').click();
    await until(() => bubbles().length === 800);
    await frame();
    const added = top();
    await until(allArrived);
    await frame();
    await report({ kind: 'earlier', first: bubbles()[0].textContent, before, added, arrived: top() });

    const text = Array.from({ length: 30000 }, (_, i) => 'line ' + i).join('\\n');
    const reply = appendChatBubble(text, 'assistant');
    reply.querySelector('.show-whole-reply').click();
    const content = reply.querySelector('.md-content');
    const chunks = [...content.children];
    const built = () => chunks.filter((chunk) => chunk.querySelector('p')).length;
    await until(() => built() > 0);
    const builtFirst = built();
    chunks.at(-1).scrollIntoView();
    await until(() => chunks.at(-1).querySelector('p'));
    const plain = document.createElement('div');
    plain.innerHTML = renderMarkdown(text);
    await report({
      kind: 'reply',
      chunks: chunks.length,
      builtFirst,
      lastLines: [...chunks.at(-1).querySelectorAll('p')].slice(-2).map((p) => p.textContent),
      sameText: content.textContent === plain.textContent,
    });
  } catch (e) {
    await report({ kind: 'failed', why: String((e && e.stack) || e) });
  }
})();`;

test('a long chat keeps its view when earlier turns come back, and builds a long reply\'s chunks in view', { timeout: 240000 }, async (t) => {
  const { reporter } = await launchChatApp(t, pageScript);
  const report = (index) => waitFor('the page\'s report', async () => reporter.reports[index], 180000);

  const earlier = await report(0);
  assert.equal(earlier.kind, 'earlier', JSON.stringify(earlier));
  assert.equal(earlier.first, 'Message 50');
  for (const moment of ['added', 'arrived']) {
    assert.ok(Math.abs(earlier[moment] - earlier.before) <= 1, `${moment}: moved from ${earlier.before} to ${earlier[moment]}`);
  }

  const reply = await report(1);
  assert.equal(reply.kind, 'reply', JSON.stringify(reply));
  // 30,000 paragraphs and the line breaks between them, 200 nodes a chunk.
  assert.equal(reply.chunks, 300);
  assert.ok(reply.builtFirst < reply.chunks / 2, `${reply.builtFirst} chunks built before any scrolling`);
  assert.deepEqual(reply.lastLines, ['line 29998', 'line 29999']);
  assert.ok(reply.sameText, 'the whole reply reads as its rendering');
});

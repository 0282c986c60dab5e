import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { FOLD_BYTES, foldedStart, longReplySize, showWholeText } from '../../ui/chat/long_reply.js';
import { appendChatBubble } from '../../ui/chat/view.js';
import { renderMarkdown } from '../../ui/markdown.js';
import { fakePage } from './fake_page.mjs';

describe('long replies', () => {
  test('are those over 256 KB of UTF-8', () => {
    const cases = [
      ['a'.repeat(FOLD_BYTES), null],
      ['a'.repeat(FOLD_BYTES + 1), FOLD_BYTES + 1],
      // Two bytes a character: folded though far fewer characters than bytes.
      ['é'.repeat(FOLD_BYTES / 2), null],
      ['é'.repeat(FOLD_BYTES / 2 + 1), FOLD_BYTES + 2],
      // A character outside the BMP: two UTF-16 units, four bytes.
      ['😀'.repeat(FOLD_BYTES / 4 + 1), FOLD_BYTES + 4],
    ];
    for (const [text, size] of cases) assert.equal(longReplySize(text), size, `${text.length} units of ${text[0]}`);
  });

  test('name their size on the button', () => {
    const cases = [
      [FOLD_BYTES + 1, 'Show the whole reply (256 KB)'],
      [300 * 1024, 'Show the whole reply (300 KB)'],
      [1024 * 1024, 'Show the whole reply (1.0 MB)'],
      [1.2 * 1024 * 1024, 'Show the whole reply (1.2 MB)'],
    ];
    for (const [bytes, label] of cases) assert.equal(showWholeText(bytes), label);
  });

  test('show their start in whole lines, never half a character', () => {
    const lines = Array.from({ length: 5000 }, (_, i) => `line ${i}`).join('\n');
    const start = foldedStart(lines);
    assert.ok(lines.startsWith(start + '\n'), 'ends at a line break');
    assert.ok(start.length > 8000 && start.length <= 16 * 1024, `${start.length} characters`);

    const oneLine = 'a'.repeat(16 * 1024 - 1) + '😀'.repeat(10);
    assert.equal(foldedStart(oneLine), 'a'.repeat(16 * 1024 - 1));
    assert.equal(foldedStart('short\ntext'), 'short\ntext');
  });

  test('close a code block their start leaves open, so that it shows as code', () => {
    const open = '```js\n' + 'const a = 1;\n'.repeat(5000) + '```';
    assert.ok(foldedStart(open).endsWith(';\n```'));
    assert.match(renderMarkdown(foldedStart(open)), /^<pre><code>const a = 1;/);
    const closed = '```\ncode\n```\n' + 'text line\n'.repeat(5000);
    assert.ok(foldedStart(closed).endsWith('text line'));
  });

  test('stay folded in their bubble until the button is pressed', () => {
    const page = fakePage({});
    const text = '## Report\n' + 'row of a long answer\n'.repeat(20000);
    appendChatBubble(text, 'assistant');
    const bubble = page.byId('chat-messages').children[0];
    const [, content, button] = bubble.children;
    assert.equal(content.innerHTML, renderMarkdown(foldedStart(text)));
    assert.equal(button.textContent, `Show the whole reply (${Math.round(text.length / 1024)} KB)`);
    button.dispatchEvent({ type: 'click' });
    assert.equal(content.innerHTML, renderMarkdown(text));
    assert.equal(bubble.children.length, 2);
  });
});
